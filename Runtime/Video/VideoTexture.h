#pragma once

// Textures whose pixels come from a video source. BaseVideoTexture keeps a
// CPU buffer of 32-bit pixels (with one spare row in front of the image)
// and re-uploads it when a new frame arrives; WebCamTexture feeds it from
// the camera capture entry points. Every texture woken after loading sits
// in the video texture list, which the per-frame hooks walk. Main thread
// only.

#include <cstdint>
#include <string>

#include "Runtime/Textures/Texture.h"

class BaseVideoTexture : public Texture
{
    DECLARE_OBJECT_CLASS(BaseVideoTexture)
public:
    explicit BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BaseVideoTexture() override;
    static void RegisterClass();

    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return 2; }
    bool IsNPOTSupported() const override { return true; }
    void UnloadFromGfxDevice(bool force) override {}
    void UploadToGfxDevice() override { UploadTextureData(); }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override { return ReadPixels(image); }

    // Added operations, in slot order.
    virtual bool ReadPixels(ImageReference* image) const;
    virtual void SetSize(int width, int height);
    virtual void ReleasePixels();
    virtual uint32_t* GetPixelData() const { return m_Image; }
    virtual void UploadTextureData();
    virtual void Update() {}
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual void HookA() {}
    virtual void HookB() {}
    virtual void HookC() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual int GetPixelFormat() const;

    bool IsPlaying() const { return m_IsPlaying; }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    bool UsesCPUPixels() const { return m_UsesCPUPixels; }
    // The whole allocation, the spare row first (tests).
    uint32_t* GetBuffer() const { return m_Buffer; }
    size_t GetBufferPixels() const { return m_BufferPixels; }

    // The per-frame hooks the audio module forwards.
    static void UpdateAll();
    static void PauseAll();
    static void StopAll();
    static void HookAAll();
    static void HookBAll();
    static size_t ListedCount();

protected:
    void SetUsesCPUPixels(bool value) { m_UsesCPUPixels = value; }
    void SetDidUpdateThisFrame(bool value) { m_DidUpdateThisFrame = value; }
    void TakeSize(int width, int height);
    void Unlist();

    int32_t m_Width = 16;
    int32_t m_Height = 16;
    uint32_t* m_Buffer = nullptr; // width x (height + 1) pixels
    uint32_t* m_Image = nullptr;  // m_Buffer + width: the image proper
    size_t m_BufferPixels = 0;
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;
    bool m_UsesCPUPixels = true;
    bool m_Listed = false;
};

class BaseWebCamTexture : public BaseVideoTexture
{
public:
    using BaseVideoTexture::BaseVideoTexture;
    void SetDevice(const std::string& name) { m_DeviceName = name; }
    void SetRequestedSize(int width, int height)
    {
        m_RequestedWidth = width;
        m_RequestedHeight = height;
    }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }

protected:
    std::string m_DeviceName;
    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
};

class WebCamTexture final : public BaseWebCamTexture
{
    DECLARE_OBJECT_CLASS(WebCamTexture)
public:
    explicit WebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WebCamTexture() override;
    static void RegisterClass();

    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int GetVideoRotationAngle() const override;
    bool IsVideoVerticallyMirrored() const override;

    // The index of the device named `name` (any device when empty), or -1
    // after logging why.
    int FindDevice(const std::string& name) const;
    bool IsCapturing() const { return m_CaptureActive; }
    // The capture layer signals a frame (capture threads post here).
    void MarkNewFrame() { m_Capture.newFrame = true; }

private:
    struct CaptureRecord
    {
        void* handle = nullptr;
        TextureID texture = 0;
        bool frameConsumed = false;
        bool newFrame = false;
    };
    bool m_CaptureActive = false;
    bool m_HasCapture = false;
    CaptureRecord m_Capture;
};
