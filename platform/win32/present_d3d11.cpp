// The Direct3D 11 path: one device and a flip-model swap chain
// (DXGI_SWAP_EFFECT_FLIP_DISCARD, no scaling) as large as the client area.
// A flip copies the visible part of the back buffer into the swap chain's
// buffer, black around it, and presents it; the buffers follow the client
// area's size. The calls go through the table of present_calls.h. The swap chain's pixel format is B8G8R8A8, the byte order of
// the buffer's XRGB words on this little-endian system.
#include "platform/win32/present_calls.h"
#include "platform/win32/present_d3d11.h"
#include "platform/win32/present_statistics.h"

using namespace s3d;

namespace {

struct D3d {
  HWND hwnd = nullptr;
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  IDXGISwapChain1* chain = nullptr;
  UINT width = 0, height = 0;  // of the swap chain's buffers
  PresentNumbers numbers;      // the flips' presents, for their statistics
} d3d;

template <typename T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

SIZE clientSize(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

IDXGIFactory2* factoryOf(ID3D11Device* device) {
  IDXGIDevice* dxgiDevice = nullptr;
  IDXGIAdapter* adapter = nullptr;
  IDXGIFactory2* factory = nullptr;
  if (SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgiDevice))) &&
      SUCCEEDED(dxgiDevice->GetAdapter(&adapter)))
    adapter->GetParent(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory));
  release(adapter);
  release(dxgiDevice);
  return factory;
}

// Right after a flip's present: its number kept for the statistics to
// come, and the statistics the swap chain has now handed to the recorder.
// They name the last present seen on the display, usually a flip or two
// back. E_NOTIMPL (Wine) or a refresh count of 0 is no information.
void noteFrameStatistics() {
  UINT last = 0;
  if (SUCCEEDED(d3d.chain->GetLastPresentCount(&last))) notePresentOfFlip(d3d.numbers, last, currentFlipNumber());
  DXGI_FRAME_STATISTICS stats{};
  if (FAILED(d3d.chain->GetFrameStatistics(&stats)) || stats.PresentRefreshCount == 0) return;
  const std::uint64_t flip = flipOfPresent(d3d.numbers, stats.PresentCount);
  if (flip == 0) return;
  // The sampled vertical blank's time is that refresh's only when the two
  // counts agree.
  const std::int64_t time = stats.SyncRefreshCount == stats.PresentRefreshCount ? stats.SyncQPCTime.QuadPart : 0;
  noteDisplayStatistics({flip, stats.PresentRefreshCount, time});
}

}  // namespace

namespace {
// A device of the driver type and a swap chain for the window; false, with
// everything released, when either cannot be made.
bool openWith(HWND hwnd, D3D_DRIVER_TYPE type) {
  if (FAILED(presentCalls().createDevice(type, &d3d.device, &d3d.context)) || !d3d.device || !d3d.context) {
    d3dClose();
    return false;
  }
  IDXGIFactory2* factory = factoryOf(d3d.device);
  if (!factory) {
    d3dClose();
    return false;
  }
  const SIZE size = clientSize(hwnd);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = static_cast<UINT>(size.cx > 0 ? size.cx : 1);
  desc.Height = static_cast<UINT>(size.cy > 0 ? size.cy : 1);
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_NONE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
  desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
  const HRESULT made = presentCalls().createSwapChain(factory, d3d.device, hwnd, &desc, &d3d.chain);
  if (SUCCEEDED(made) && d3d.chain)
    factory->MakeWindowAssociation(hwnd, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES);
  release(factory);
  if (FAILED(made) || !d3d.chain) {
    d3dClose();
    return false;
  }
  d3d.hwnd = hwnd;
  d3d.width = desc.Width;
  d3d.height = desc.Height;
  return true;
}
}  // namespace

// The graphics hardware first; the system's software rasteriser (WARP)
// where the hardware gives no device, as after a driver reset that failed.
bool d3dOpen(HWND hwnd) {
  d3dClose();
  return openWith(hwnd, D3D_DRIVER_TYPE_HARDWARE) || openWith(hwnd, D3D_DRIVER_TYPE_WARP);
}

void d3dClose() {
  release(d3d.chain);
  if (d3d.context) d3d.context->ClearState();
  release(d3d.context);
  release(d3d.device);
  d3d = D3d{};
}

HRESULT d3dShow(HWND hwnd, const PlacedFrame& frame, unsigned syncInterval) {
  if (!d3d.chain || hwnd != d3d.hwnd) return DXGI_ERROR_INVALID_CALL;
  const PresentCalls& calls = presentCalls();
  const SIZE size = clientSize(hwnd);
  if (size.cx <= 0 || size.cy <= 0) return S_FALSE;  // nothing of the window shows
  if (static_cast<UINT>(size.cx) != d3d.width || static_cast<UINT>(size.cy) != d3d.height) {
    const HRESULT resized = calls.resizeBuffers(d3d.chain, static_cast<UINT>(size.cx), static_cast<UINT>(size.cy));
    if (FAILED(resized)) return resized;
    d3d.width = static_cast<UINT>(size.cx);
    d3d.height = static_cast<UINT>(size.cy);
  }
  ID3D11Texture2D* buffer = nullptr;
  ID3D11RenderTargetView* target = nullptr;
  HRESULT got = calls.getBuffer(d3d.chain, &buffer);
  if (SUCCEEDED(got)) got = calls.createTarget(d3d.device, buffer, &target);
  if (FAILED(got) || !buffer || !target) {
    release(target);
    release(buffer);
    return FAILED(got) ? got : E_POINTER;
  }
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  d3d.context->ClearRenderTargetView(target, black);
  const VisiblePart v = visiblePart(frame, size.cx, size.cy);
  if (v.width > 0 && v.height > 0) {
    const D3D11_BOX box{static_cast<UINT>(v.x), static_cast<UINT>(v.y), 0,
                        static_cast<UINT>(v.x + v.width), static_cast<UINT>(v.y + v.height), 1};
    const Pixel* first = frame.pixels + static_cast<std::size_t>(v.sourceY) * frame.width + v.sourceX;
    d3d.context->UpdateSubresource(buffer, 0, &box, first, static_cast<UINT>(frame.width) * sizeof(Pixel), 0);
  }
  release(target);
  release(buffer);
  const HRESULT shown = calls.present(d3d.chain, syncInterval, 0);
  if (SUCCEEDED(shown) && syncInterval != 0 && currentFlipNumber() != 0) noteFrameStatistics();
  return shown;
}
