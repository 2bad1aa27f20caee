/*
 * Encodes RGB pixels to a baseline JPEG with Windows Imaging Component. COM is initialised for the
 * call, and an in-memory HGLOBAL stream is created for output. A WIC JPEG encoder writes to that
 * stream, with its quality set through the frame's property bag. The pixels are copied into padded
 * BGR rows and written as one frame. After both commits, the stream's bytes are copied out as
 * Bytes. Any failed step throws runtime_error naming that step.
 */
#include "jpeg_encoder.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <cstring>
#include <stdexcept>

namespace pagora::testing {
namespace {

// Holds one interface reference and releases it at scope end. Locals are destroyed in reverse
// order, so frame, encoder, stream and factory are released before com_end uninitialises COM.
template <typename Interface>
struct Com {
    Interface* pointer = nullptr;
    ~Com()
    {
        if (pointer) pointer->Release();
    }
    Interface** out() { return &pointer; }
    Interface* operator->() const { return pointer; }
};

void check(HRESULT result, const char* what)
{
    if (FAILED(result)) throw std::runtime_error(std::string("encode_jpeg: ") + what);
}

} // namespace

Bytes encode_jpeg(int width, int height, int quality, const std::vector<unsigned char>& rgb)
{
    // S_FALSE, meaning COM is already initialised on this thread, still counts as success and is
    // balanced by CoUninitialize. A failure such as an apartment-mode clash skips the
    // uninitialise, and the function goes on.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    struct ComEnd {
        HRESULT result;
        ~ComEnd()
        {
            if (SUCCEEDED(result)) CoUninitialize();
        }
    } com_end{com};

    Com<IWICImagingFactory> factory;
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                           reinterpret_cast<void**>(factory.out())),
          "no imaging factory");
    Com<IStream> stream;
    // TRUE makes the stream free its HGLOBAL on release, so the bytes must be copied out before
    // the function returns.
    check(CreateStreamOnHGlobal(nullptr, TRUE, stream.out()), "no stream");
    Com<IWICBitmapEncoder> encoder;
    check(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.out()), "no JPEG encoder");
    check(encoder->Initialize(stream.pointer, WICBitmapEncoderNoCache), "encoder");
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    check(encoder->CreateNewFrame(frame.out(), options.out()), "frame");
    PROPBAG2 name{};
    name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    // Quality 1 to 100 becomes WIC's 0.01 to 1.0; for example, 75 becomes 0.75.
    value.fltVal = static_cast<float>(quality) / 100.0f;
    options->Write(1, &name, &value);
    check(frame->Initialize(options.pointer), "frame options");
    check(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), "size");
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    check(frame->SetPixelFormat(&format), "pixel format");
    // SetPixelFormat may replace the format with the nearest one it supports, so it is checked
    // after the call.
    if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) throw std::runtime_error("encode_jpeg: no BGR input");

    // The encoder takes blue, green, red; rows padded to four bytes.
    const UINT stride = (static_cast<UINT>(width) * 3 + 3) & ~3u;
    // For example, width 5 gives 15 bytes a row, padded to 16.
    std::vector<BYTE> bgr(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* in = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            BYTE* out = &bgr[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    check(frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(bgr.size()), bgr.data()),
          "pixels");
    check(frame->Commit(), "frame commit");
    check(encoder->Commit(), "commit");

    HGLOBAL memory = nullptr;
    check(GetHGlobalFromStream(stream.pointer, &memory), "stream memory");
    STATSTG status{};
    check(stream->Stat(&status, STATFLAG_NONAME), "stream size");
    const auto* data = static_cast<const std::uint8_t*>(GlobalLock(memory));
    // The length comes from Stat, the stream's own size, rather than from the memory block.
    Bytes jpeg(data, data + status.cbSize.QuadPart);
    GlobalUnlock(memory);
    return jpeg;
}

} // namespace pagora::testing
