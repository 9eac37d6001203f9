/*
 * Parses a text only to find its first JSON fault, then words that fault for a person. The parser
 * reports to a handler that throws the values away and records the kind, position and expectation
 * of the fault. DescribeJsonFault turns the position into a line and column, while Fault picks the
 * wording from the kind and the bytes around the position.
 */
#include "refhost/levelfile/JsonFault.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::json;

// Stops at the first fault and keeps what the parser knew of it.
class FirstFault final : public nlohmann::json_sax<Json> {
public:
    bool failed = false;
    std::size_t position = 0; // characters read, the failing one included
    // Syntax is also what remains when the parser's message matches none of the phrases tested
    // below.
    enum class Kind { Syntax, String, Number, Word, Overflow } kind = Kind::Syntax;
    std::string expected; // what the parser wanted there, in its words; may be empty

    // Returning true tells the parser to go on. The values are dropped, so no document is built in
    // memory.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string&,
                     const nlohmann::detail::exception& error) override {
        failed = true;
        position = at;
        // This view points into the exception's own text, so what outlives the call has to be
        // copied, as `expected` is.
        const std::string_view what = error.what();
        if (error.id == 406) {
            kind = Kind::Overflow;
        } else if (what.find("invalid string") != std::string_view::npos) {
            kind = Kind::String;
        } else if (what.find("invalid number") != std::string_view::npos) {
            kind = Kind::Number;
        } else if (what.find("invalid literal") != std::string_view::npos) {
            kind = Kind::Word;
        }
        // Searches from the back because the message can quote document text before this final
        // part. The 11 skipped characters are the length of "; expected ".
        if (const auto found = what.rfind("; expected "); found != std::string_view::npos) {
            expected = what.substr(found + 11);
        }
        return false;
    }
};

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '+' || c == '.';
}

// The run of letters, digits and number signs around the byte at `at`, or ending just before it.
std::string_view WordAt(std::string_view text, std::size_t at) {
    // In "[1.]" the parser fails at the bracket, offset 3. That is no word character, so `end`
    // stays 3 and `begin` walks back to 1, giving "1.".
    std::size_t end = at;
    if (end < text.size() && IsWordChar(text[end])) {
        while (end < text.size() && IsWordChar(text[end])) {
            ++end;
        }
    }
    std::size_t begin = std::min(at, end);
    while (begin > 0 && IsWordChar(text[begin - 1])) {
        --begin;
    }
    return text.substr(begin, end - begin);
}

// A byte outside printable ASCII may be a fragment of a UTF-8 character, so it is shown in hex: a
// line feed becomes "byte 0x0A".
std::string Printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
        return std::string("'") + c + "'";
    }
    char code[16];
    std::snprintf(code, sizeof code, "byte 0x%02X", byte);
    return code;
}

std::string ExpectedInWords(const std::string& expected) {
    if (expected == "string literal") {
        return "a key in double quotes";
    }
    if (expected == "':'") {
        return "':' after a key";
    }
    // After an array element the parser names only the closing bracket, but a comma would have
    // been accepted too. The same goes for objects below.
    if (expected == "']'") {
        return "',' or ']'";
    }
    if (expected == "'}'") {
        return "',' or '}'";
    }
    if (expected == "end of input") {
        return "nothing more (the document is already complete)";
    }
    // Must stay after the "string literal" test, since this search would match that phrase as
    // well.
    if (expected.find("literal") != std::string::npos) {
        return "a value";
    }
    return {};
}

std::string Fault(std::string_view text, const FirstFault& fault) {
    using Kind = FirstFault::Kind;
    // The position counts the failing byte, so its offset is one less.
    const std::size_t at = fault.position > 0 ? fault.position - 1 : 0;
    // For "1e999" the offset is 4, the last digit, and WordAt walks back to take in the whole
    // number.
    if (fault.kind == Kind::Overflow) {
        return "the number " + std::string(WordAt(text, std::min(at, text.size()))) +
               " is too large";
    }
    // Input that ends too early puts the offset at the text's size. This return has to precede the
    // read of text[at] below.
    if (at >= text.size()) {
        return "the file ends before the JSON document is complete";
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    switch (fault.kind) {
    case Kind::String:
        if (byte >= 0x80) {
            return "a string holds bytes that are not UTF-8 text";
        }
        if (byte < 0x20) {
            return "a string holds a line break or another control character; write it as an "
                   "escape such as \\n";
        }
        return "a string holds an escape that JSON does not know (a backslash is followed only "
               "by \" \\ / b f n r t, or by u and four hex digits)";
    case Kind::Word:
        if (const std::string_view word = WordAt(text, at); !word.empty()) {
            return "'" + std::string(word) +
                   "' is not a value (numbers must be finite and written in digits, text must "
                   "be in double quotes, and the only words are true, false and null)";
        }
        // For "[1 #" the word is empty, so the general message applies: unexpected '#' where ','
        // or ']' should be.
        break; // a byte that starts no word at all
    case Kind::Number:
        return "'" + std::string(WordAt(text, at)) + "' is not a number";
    case Kind::Syntax:
    case Kind::Overflow:
        break;
    }
    std::string message = "unexpected " + Printable(text[at]);
    if (const std::string wanted = ExpectedInWords(fault.expected); !wanted.empty()) {
        message += " where " + wanted + " should be";
    }
    return message;
}

} // namespace

std::string DescribeJsonFault(std::string_view text) {
    FirstFault fault;
    Json::sax_parse(text.begin(), text.end(), &fault);
    if (!fault.failed) {
        return {};
    }
    // The clamp lets a fault at the end of input point just past the last byte, which keeps the
    // line count below within the text.
    std::size_t at = std::min(fault.position > 0 ? fault.position - 1 : 0, text.size());
    if (fault.kind != FirstFault::Kind::Syntax && fault.kind != FirstFault::Kind::String) {
        // The parser stops inside or after a bad number or word; a person looks for its start.
        if (const std::string_view word = WordAt(text, at); !word.empty()) {
            at = static_cast<std::size_t>(word.data() - text.data());
        }
    }
    // Columns count bytes from 1, so a character of several UTF-8 bytes takes several columns.
    // With a line starting at offset 2 and a fault at offset 9, the column is 8.
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1) +
           ": not valid JSON: " + Fault(text, fault);
}
