// PNG through the Windows Imaging Component, which Windows ships (and Wine
// implements): COM from ole32, no window library.
#include "PngFile.h"

#include <objbase.h>
#include <wincodec.h>

#include <optional>
#include <vector>

namespace kelvorin {

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (p_ != nullptr)
            p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** operator&() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Encodes the raster as a PNG into the stream.
bool Encode(const PlotRaster& raster, IStream* out)
{
    const UINT width = static_cast<UINT>(raster.Width());
    const UINT height = static_cast<UINT>(raster.Height());
    const std::uint32_t* pixels = raster.Pixels();
    if (pixels == nullptr)
        return false;
    // Rows of blue, green, red bytes, as WIC's 24bppBGR format has them.
    const UINT stride = (width * 3 + 3) & ~3u;
    std::vector<BYTE> rows(static_cast<std::size_t>(stride) * height);
    for (UINT y = 0; y < height; ++y) {
        BYTE* row = rows.data() + static_cast<std::size_t>(y) * stride;
        const std::uint32_t* from = pixels + static_cast<std::size_t>(y) * width;
        for (UINT x = 0; x < width; ++x) {
            row[3 * x] = static_cast<BYTE>(from[x]);
            row[3 * x + 1] = static_cast<BYTE>(from[x] >> 8);
            row[3 * x + 2] = static_cast<BYTE>(from[x] >> 16);
        }
    }

    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&factory))) &&
           SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
           SUCCEEDED(encoder->Initialize(out, WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
           IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
           SUCCEEDED(frame->WritePixels(height, stride, static_cast<UINT>(rows.size()), rows.data())) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

// The bytes a stream on global memory holds, from its start to its position.
std::optional<std::string> EncodeToBytes(const PlotRaster& raster)
{
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !Encode(raster, stream.get()))
        return std::nullopt;
    ULARGE_INTEGER end{};
    HGLOBAL memory = nullptr;
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end)) ||
        FAILED(GetHGlobalFromStream(stream.get(), &memory)))
        return std::nullopt;
    const void* bytes = GlobalLock(memory);
    if (bytes == nullptr)
        return std::nullopt;
    std::string png(static_cast<const char*>(bytes), static_cast<std::size_t>(end.QuadPart));
    GlobalUnlock(memory);
    return png;
}

// COM for the length of a call.
template <typename Work>
auto WithCom(Work work)
{
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto result = work();
    if (SUCCEEDED(init))
        CoUninitialize();
    return result;
}

}  // namespace

std::optional<std::string> EncodePng(const PlotRaster& raster)
{
    return WithCom([&] { return EncodeToBytes(raster); });
}

}  // namespace kelvorin
