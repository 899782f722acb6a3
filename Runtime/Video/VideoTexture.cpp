/*
 * Keeps video textures in a list that static hooks walk, and feeds them pixels from a CPU buffer.
 * A texture joins the list in AfterLoad and leaves it on clean-up or destruction; UpdateAll clears
 * its updated flag and, if it plays, calls its Update. SetSize allocates the buffer and creates
 * the device texture, and UploadTextureData sends later frames. WebCamTexture fills that buffer
 * from a capture handle opened in Play and given up in Stop.
 */
#include "Runtime/Video/VideoTexture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Video/CameraCapture.h"

namespace
{
// ARGB32: four 8-bit channels.
constexpr int kVideoTextureFormat = 5;

// A function-local static is built on first use, so the list exists whenever the first texture
// asks for it.
std::vector<BaseVideoTexture*>& VideoTextures()
{
    static std::vector<BaseVideoTexture*> list;
    return list;
}

bool IsPowerOfTwo(int value)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32.
    return value > 0 && (value & (value - 1)) == 0;
}

GfxDevice* Device()
{
    return GetRealGfxDeviceUnchecked();
}

// Each hook walks a copy: an operation may destroy or list a texture.
template <class Op> void ForEachListed(Op op)
{
    // Looking each texture up in the live list skips those an earlier operation removed. Textures
    // added during the walk wait for the next one.
    const std::vector<BaseVideoTexture*> list = VideoTextures();
    for (BaseVideoTexture* texture : list)
        if (std::find(VideoTextures().begin(), VideoTextures().end(), texture) != VideoTextures().end())
            op(*texture);
}
} // namespace

BaseVideoTexture::BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TexelSizeX = m_TexelSizeY = 1.0f / 16.0f;
}

BaseVideoTexture::~BaseVideoTexture()
{
    // Both calls do nothing when their work is already done, so this also suits an object that
    // went through CleanupOnDestroy.
    ReleasePixels();
    Unlist();
}

void BaseVideoTexture::RegisterClass()
{
    RegisterObjectClass<BaseVideoTexture, Texture>("BaseVideoTexture", "", 237, true);
}

void BaseVideoTexture::AfterLoad(int mode)
{
    Texture::AfterLoad(mode);
    // The flag keeps a second AfterLoad from listing the texture twice, which would update it
    // twice a frame.
    if (!m_Listed)
    {
        VideoTextures().push_back(this);
        m_Listed = true;
    }
}

void BaseVideoTexture::Unlist()
{
    if (!m_Listed)
        return;
    auto& list = VideoTextures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_Listed = false;
}

void BaseVideoTexture::CleanupOnDestroy()
{
    if (GfxDevice* device = Device())
        device->DeleteTexture(m_TexID);
    Unlist();
    Texture::CleanupOnDestroy();
}

int BaseVideoTexture::GetPixelFormat() const
{
    return kVideoTextureFormat;
}

void BaseVideoTexture::TakeSize(int width, int height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    // An empty side gets a texel size of 1 to avoid dividing by zero.
    m_TexelSizeX = m_Width != 0 ? 1.0f / float(m_Width) : 1.0f;
    m_TexelSizeY = m_Height != 0 ? 1.0f / float(m_Height) : 1.0f;
}

void BaseVideoTexture::SetSize(int width, int height)
{
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && GetGraphicsCaps().npot == 0)
        LogWarningF("Warning! Video texture requires non-power-of-two-textures support in hardware.");
    TakeSize(width, height);
    if (m_UsesCPUPixels)
    {
        // Releasing first also means that a size refused below leaves no image, which
        // UploadTextureData and ReadPixels check for.
        ReleasePixels();
        // The buffer has one row more than the image. For 640 x 480 that is 481 rows, 307840
        // pixels and 1231360 bytes.
        size_t rows = 0, pixels = 0, bytes = 0;
        if (__builtin_add_overflow(size_t(m_Height), size_t(1), &rows))
            LogErrorF("integer overflow in addition");
        // The device takes the image's byte count as an int.
        else if (__builtin_mul_overflow(size_t(m_Width), rows, &pixels) ||
                 __builtin_mul_overflow(pixels, sizeof(uint32_t), &bytes) ||
                 size_t(m_Width) * size_t(m_Height) > size_t(INT32_MAX) / 4)
            LogErrorF("integer overflow in multiplication");
        else
        {
            m_Buffer = static_cast<uint32_t*>(ZZ_MALLOC(GetMemoryLabel(), bytes));
            if (m_Buffer != nullptr)
            {
                m_BufferPixels = pixels;
                // The spare row lies in front, so the image starts one row in. m_Buffer is the
                // pointer to free, never m_Image.
                m_Image = m_Buffer + m_Width;
                std::fill(m_Image, m_Image + size_t(m_Width) * size_t(m_Height), 255u);
                // Creates the full device texture at this size; UploadTextureData only replaces
                // its contents, so a new size has to pass through here.
                if (GfxDevice* device = Device())
                    device->UploadTexture2D(m_TexID, 2, reinterpret_cast<const uint8_t*>(m_Image),
                                            m_Width * m_Height * 4, m_Width, m_Height, GetPixelFormat(), 1, 0, 0, 0);
                m_DidUpdateThisFrame = true;
            }
        }
    }
    ApplySettings();
}

void BaseVideoTexture::ReleasePixels()
{
    if (m_Buffer != nullptr)
        ZZ_FREE(GetMemoryLabel(), m_Buffer);
    // Both pointers are cleared together, as m_Image points into the freed block and its null
    // value means there are no pixels.
    m_Buffer = m_Image = nullptr;
    m_BufferPixels = 0;
}

void BaseVideoTexture::UploadTextureData()
{
    if (m_Image != nullptr)
    {
        if (GfxDevice* device = Device())
            device->UploadTextureSubData2D(m_TexID, reinterpret_cast<const uint8_t*>(m_Image),
                                           m_Width * m_Height * 4, 0, 0, 0, m_Width, m_Height, GetPixelFormat(), 0);
        m_DidUpdateThisFrame = true;
    }
    else
        m_DidUpdateThisFrame = !m_UsesCPUPixels;
}

bool BaseVideoTexture::ReadPixels(ImageReference* image) const
{
    if (m_Image == nullptr || image == nullptr || image->GetImageData() == nullptr)
        return false;
    // Row by row into what fits of the destination.
    const int rows = std::min(m_Height, image->GetHeight());
    // A 640-pixel row has 2560 bytes; a destination row of 2048 bytes receives the first 512
    // pixels. The bytes are copied without format conversion.
    const size_t rowBytes = size_t(std::min(m_Width * 4, image->GetRowBytes()));
    for (int y = 0; y < rows; ++y)
        std::memcpy(image->GetRowPtr(y), m_Image + size_t(y) * size_t(m_Width), rowBytes);
    return true;
}

void BaseVideoTexture::UpdateAll()
{
    ForEachListed([](BaseVideoTexture& t) {
        // Cleared for paused and stopped textures too, so the flag speaks only for the current
        // frame.
        t.m_DidUpdateThisFrame = false;
        if (t.m_IsPlaying)
            t.Update();
    });
}

void BaseVideoTexture::PauseAll()
{
    ForEachListed([](BaseVideoTexture& t) { t.Pause(); });
}

void BaseVideoTexture::StopAll()
{
    ForEachListed([](BaseVideoTexture& t) { t.Stop(); });
}

void BaseVideoTexture::HookAAll()
{
    ForEachListed([](BaseVideoTexture& t) { t.HookA(); });
}

void BaseVideoTexture::HookBAll()
{
    ForEachListed([](BaseVideoTexture& t) { t.HookB(); });
}

size_t BaseVideoTexture::ListedCount()
{
    return VideoTextures().size();
}

// ---------------------------------------------------------- WebCamTexture

namespace
{
struct DeviceList
{
    std::vector<std::string> names;
};

void CollectDevice(void* context, const char* name, bool)
{
    // A null name is stored as an empty one, since skipping it would shift the positions that
    // FindDevice returns as device indices.
    static_cast<DeviceList*>(context)->names.push_back(name != nullptr ? name : "");
}
} // namespace

WebCamTexture::WebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode) : BaseWebCamTexture(label, mode) {}

WebCamTexture::~WebCamTexture() = default;

void WebCamTexture::RegisterClass()
{
    RegisterObjectClass<WebCamTexture, BaseVideoTexture>("WebCamTexture", "", 158, false);
}

// Returns the position in enumeration order: the exact match for a given name, or 0, the first
// device, for an empty one. Failure logs an error and gives -1, which Play turns into no capture.
int WebCamTexture::FindDevice(const std::string& name) const
{
    DeviceList devices;
    CameraEnumerateDevices(&CollectDevice, &devices);
    if (!name.empty())
    {
        for (size_t i = 0; i < devices.names.size(); ++i)
            if (devices.names[i] == name)
                return int(i);
        LogErrorObjectF(GetInstanceID(), "Cannot find webcam device %s.", name.c_str());
        return -1;
    }
    if (!devices.names.empty())
        return 0;
    LogErrorObjectF(GetInstanceID(), "No available webcams are found. Either there is no webcam connected, or they "
                                     "are all in use by other applications (like Skype).");
    return -1;
}

void WebCamTexture::Play()
{
    // An active capture is kept, so calling Play again does not open the device twice.
    if (!m_CaptureActive)
    {
        const int device = FindDevice(m_DeviceName);
        void* handle = device >= 0 ? CameraStart(device, m_RequestedWidth, m_RequestedHeight, m_RequestedFPS) : nullptr;
        if (handle != nullptr)
        {
            // A fresh record drops any state of an earlier capture before the new handle goes in.
            m_Capture = CaptureRecord();
            m_Capture.handle = handle;
            m_Capture.texture = m_TexID;
            m_HasCapture = true;
            m_CaptureActive = true;
        }
        else
            Stop();
    }
    BaseVideoTexture::Play();
}

void WebCamTexture::Update()
{
    if (!m_CaptureActive || !m_Capture.newFrame)
        return;
    // Starting from the current size means a CameraFrameSize that writes nothing causes no resize.
    int width = m_Width, height = m_Height;
    CameraFrameSize(m_Capture.handle, &width, &height);
    if (width != m_Width || height != m_Height)
    {
        // SetSize releases the buffer itself only for textures with CPU pixels; doing it here
        // covers the others as well.
        ReleasePixels();
        SetSize(width, height);
    }
    // The image is null if SetSize refused the size or the allocation failed.
    if (m_Image != nullptr)
        CameraCopyFrame(m_Capture.handle, m_Image, m_Width, m_Height);
    UploadTextureData();
    // UploadTextureData clears the flag when there is no image, so it is set again after the call.
    SetDidUpdateThisFrame(true);
    m_Capture.newFrame = false;
}

void WebCamTexture::Pause()
{
    if (m_HasCapture)
        CameraPause(m_Capture.handle);
    BaseVideoTexture::Pause();
}

// Also runs without a capture, as when Play fails to open one. The device must be stopped before
// the record is reset, because the record holds the handle.
void WebCamTexture::Stop()
{
    if (m_HasCapture)
        CameraStop(m_Capture.handle);
    m_Capture = CaptureRecord();
    m_HasCapture = false;
    ReleasePixels();
    m_CaptureActive = false;
    BaseVideoTexture::Stop();
}

int WebCamTexture::GetVideoRotationAngle() const
{
    // Without a capture there is no handle to ask, so this logs an error and answers 0.
    if (!m_HasCapture)
    {
        LogErrorObjectF(GetInstanceID(),
                        "Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0");
        return 0;
    }
    return CameraRotationAngle(m_Capture.handle);
}

bool WebCamTexture::IsVideoVerticallyMirrored() const
{
    if (!m_HasCapture)
    {
        LogErrorObjectF(GetInstanceID(),
                        "Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false");
        return false;
    }
    return CameraIsMirrored(m_Capture.handle);
}
