/*
 * Turns a printf-like format and its arguments into UTF-16 text for the host. Both public
 * functions only open and close the argument list; FormatV builds the message as UTF-8, handing
 * each number to snprintf on its own, and converts and shortens the whole at the end. Arguments
 * are fetched by conversion letter, so their types must match the format.
 */
#include "host/HostMessage.h"

#include "host/Utf16.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::u16string FormatV(const char* format, va_list args) {
    std::string out;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        if (p[1] == '%') {
            out.push_back('%');
            p += 2;
            continue;
        }
        // Collect one conversion: flags, width, precision, length and the conversion letter.
        const char* start = p++;
        // '*' is not in the set: "%*d" is copied out as text and takes no argument.
        while (*p && std::strchr("-+ #0123456789.", *p)) {
            ++p;
        }
        bool wide = false;
        if (*p == 'l') {
            wide = true;
            ++p;
        }
        const char conv = *p ? *p++ : '\0';
        std::string conversion(start, p);
        char buf[512];
        buf[0] = '\0';
        switch (conv) {
        case 'd':
        case 'i': {
            if (wide) {
                // The argument is fetched as an int, so the 'l' before the letter must go: "%5ld"
                // becomes "%5d".
                conversion.erase(conversion.size() - 2, 1);
            }
            std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(args, int));
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            if (wide) {
                conversion.erase(conversion.size() - 2, 1);
            }
            std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(args, unsigned));
            break;
        }
        case 'g':
        case 'f':
        case 'e': {
            std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(args, double));
            break;
        }
        case 's': {
            // Strings bypass buf, so its size does not limit them, and width and precision have no
            // effect.
            if (wide) {
                const auto* text = va_arg(args, const char16_t*);
                out += text ? Utf16ToUtf8(text) : std::string("(null)");
            } else {
                const char* text = va_arg(args, const char*);
                out += text ? text : "(null)";
            }
            break;
        }
        default:
            out.append(conversion);
            break;
        }
        out += buf;
    }
    std::u16string text = Utf8ToUtf16(out);
    // The limit counts UTF-16 units, so the cut follows the conversion; 300 units become 255.
    if (text.size() > kHostMessageChars - 1) {
        text.resize(kHostMessageChars - 1);
    }
    return text;
}

} // namespace

std::u16string FormatHostMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatV(format, args);
    va_end(args);
    return text;
}

void PostHostMessage(IHostEditor& host, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::u16string text = FormatV(format, args);
    va_end(args);
    host.PrintMessage(level, text.c_str());
}
