/*
 * Gives each test its own device and context, created in SetUp after the hooks and the worker
 * count have been put back to known values, because both are set through free functions and so
 * outlive a single device. The helpers build buffers and views on that device and report failures
 * through non-fatal expectations, so a test carries on with an empty pointer if creation fails.
 * ReadBack goes the other way and copies a buffer's contents out through the context.
 */
#pragma once
// Shared set-up for device tests: a device and context, hooks reset after every test, and small
// helpers to make buffers and views.

#include "platform/compute/Compute.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        vc::testing::ResetHooks();
        vc::SetWorkerThreads(0);
        const vc::FeatureLevel level = vc::FeatureLevel::Level_11_1;
        // A fatal failure here makes the test framework skip the test body, so tests can use
        // device and context without checking them.
        ASSERT_EQ(
            vc::CreateDevice(&level, 1, 7, device.GetAddressOf(), nullptr, context.GetAddressOf()),
            vc::kOk);
    }
    void TearDown() override {
        vc::testing::ResetHooks();
        vc::SetWorkerThreads(0);
    }

    // A default-usage structured buffer readable and writable by the CPU.
    vc::Ref<vc::Buffer> Structured(std::uint32_t count, std::uint32_t stride,
                                   std::uint32_t bind = vc::Bind_ShaderResource |
                                                        vc::Bind_UnorderedAccess,
                                   const void* data = nullptr) {
        // Count is in elements and the width in bytes, so Structured(4, 16) makes a 64-byte
        // buffer. CPU access is part of the description because ReadBack maps the buffer directly.
        const vc::BufferDesc desc{count * stride,
                                  vc::Usage::Default,
                                  bind,
                                  vc::CpuAccess_Read | vc::CpuAccess_Write,
                                  vc::Misc_BufferStructured,
                                  stride};
        vc::Ref<vc::Buffer> buffer;
        EXPECT_EQ(device->CreateBuffer(&desc, data, buffer.GetAddressOf()), vc::kOk);
        return buffer;
    }

    vc::Ref<vc::ShaderResourceView> Srv(vc::Buffer* buffer, std::uint32_t count,
                                        std::uint32_t first = 0,
                                        vc::Format format = vc::Format::Unknown) {
        const vc::ShaderResourceViewDesc desc{format, vc::SrvDimension::BufferEx, first, count, 0};
        vc::Ref<vc::ShaderResourceView> view;
        EXPECT_EQ(device->CreateShaderResourceView(buffer, &desc, view.GetAddressOf()), vc::kOk);
        return view;
    }

    vc::Ref<vc::UnorderedAccessView> Uav(vc::Buffer* buffer, std::uint32_t count,
                                         std::uint32_t first = 0,
                                         vc::Format format = vc::Format::Unknown) {
        const vc::UnorderedAccessViewDesc desc{format, vc::UavDimension::Buffer, first, count, 0};
        vc::Ref<vc::UnorderedAccessView> view;
        EXPECT_EQ(device->CreateUnorderedAccessView(buffer, &desc, view.GetAddressOf()), vc::kOk);
        return view;
    }

    template <class T>
    std::vector<T> ReadBack(vc::Buffer* buffer) {
        // Sizes the result from the buffer itself, so a 64-byte buffer read as 32-bit words gives
        // 16 elements. The buffer needs CPU read access and must not be mapped already; if the map
        // fails, the test is marked failed and the result keeps its zeros.
        vc::BufferDesc desc{};
        buffer->GetDesc(&desc);
        vc::MappedSubresource mapped{};
        std::vector<T> out(desc.byteWidth / sizeof(T));
        if (context->Map(buffer, 0, vc::MapType::Read, 0, &mapped) == vc::kOk) {
            std::memcpy(out.data(), mapped.pData, out.size() * sizeof(T));
            context->Unmap(buffer, 0);
        } else {
            ADD_FAILURE() << "read-back map failed";
        }
        return out;
    }

    vc::Ref<vc::Device> device;
    vc::Ref<vc::DeviceContext> context;
};
