/*
 * Creates a device array with its views, maps it for the length of a scope, and clears the compute
 * stage. The mapped field of the record is the state they share: ScopedMap publishes the pointer
 * there, and its destructor reads it to decide whether to unmap.
 */
#include "bake/GpuBuffer.h"

void GpuBuffer::Release() {
    uav.Reset();
    srv.Reset();
    buffer.Reset();
    // Forgets the pointer without calling Unmap, so a ScopedMap still alive on this record would
    // skip its own; release only after that scope has ended.
    mapped = {nullptr, 0, 0};
}

// The record's old contents are released even when the call then fails. A failure at a view leaves
// the new buffer in the record, so the result, not a non-null buffer, tells success.
bool CreateGpuBuffer(GpuBuffer& record, vc::Device* device, vc::DeviceContext* context,
                     std::uint32_t count, std::uint32_t stride, bool withUav, bool cpuRead) {
    record.Release();
    record.device = device;
    record.context = context;
    if (!device) {
        return false;
    }
    vc::BufferDesc desc{};
    // Multiplied in 32 bits, so the size must stay below 2^32 bytes; 1000 elements of 16 bytes
    // give 16000.
    desc.byteWidth = count * stride;
    desc.usage = vc::Usage::Default;
    desc.bindFlags = vc::Bind_ShaderResource | (withUav ? vc::Bind_UnorderedAccess : 0u);
    desc.cpuAccessFlags = vc::CpuAccess_Write | (cpuRead ? vc::CpuAccess_Read : 0u);
    desc.miscFlags = vc::Misc_BufferStructured;
    desc.structureByteStride = stride;
    if (!vc::Succeeded(
            device->CreateBuffer(&desc, nullptr, record.buffer.ReleaseAndGetAddressOf()))) {
        return false;
    }
    vc::ShaderResourceViewDesc srvDesc{vc::Format::Unknown, vc::SrvDimension::BufferEx, 0, count,
                                       0};
    if (!vc::Succeeded(device->CreateShaderResourceView(record.buffer.Get(), &srvDesc,
                                                        record.srv.ReleaseAndGetAddressOf()))) {
        return false;
    }
    if (withUav) {
        vc::UnorderedAccessViewDesc uavDesc{vc::Format::Unknown, vc::UavDimension::Buffer, 0, count,
                                            0};
        if (!vc::Succeeded(device->CreateUnorderedAccessView(
                record.buffer.Get(), &uavDesc, record.uav.ReleaseAndGetAddressOf()))) {
            return false;
        }
    }
    return true;
}

ScopedMap::ScopedMap(GpuBuffer& record, vc::MapType type) : record_(record) {
    // A second ScopedMap on the same record would wipe the first one's pointer here, so a record
    // takes one at a time. Without a buffer or context, or when Map fails, the pointer stays null
    // and the object tests false.
    record_.mapped = {nullptr, 0, 0};
    if (record_.buffer && record_.context) {
        vc::MappedSubresource mapped{nullptr, 0, 0};
        if (vc::Succeeded(record_.context->Map(record_.buffer.Get(), 0, type, 0, &mapped))) {
            record_.mapped = mapped;
        }
    }
}

ScopedMap::~ScopedMap() {
    if (record_.mapped.pData) {
        record_.context->Unmap(record_.buffer.Get(), 0);
        record_.mapped = {nullptr, 0, 0};
    }
}

void UnbindComputeStage(vc::DeviceContext& context) {
    vc::Buffer* const noConstants[1] = {nullptr};
    // The empty braces below make every element null, which clears each slot in the range.
    vc::ShaderResourceView* const noViews[vc::kShaderResourceSlots] = {};
    vc::UnorderedAccessView* const noWritable[vc::kUnorderedAccessSlots] = {};
    context.CSSetConstantBuffers(0, 1, noConstants);
    context.CSSetShaderResources(0, vc::kShaderResourceSlots, noViews);
    context.CSSetUnorderedAccessViews(0, vc::kUnorderedAccessSlots, noWritable, nullptr);
    context.CSSetShader(nullptr);
}
