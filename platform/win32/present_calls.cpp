// The real system calls behind the presentation paths' table. The kernel's
// vertical-blank wait is looked up at run time in gdi32 (it is no part of
// the import library), its structures declared here as documented.
#include "platform/win32/present_calls.h"
// After windows.h, which it needs.
#include <dwmapi.h>

namespace {

// The kernel thunks' handles and structures.
using KernelHandle = UINT;
// The kernel reads and fills this by layout alone, so the order and types of the fields must stay.
// hDc goes in; the other three come back.
struct KernelOpenAdapterFromHdc {
  HDC hDc;
  KernelHandle hAdapter;
  LUID AdapterLuid;
  UINT VidPnSourceId;
};
struct KernelWaitForVerticalBlankEvent {
  KernelHandle hAdapter;
  KernelHandle hDevice;
  UINT VidPnSourceId;
};
struct KernelCloseAdapter {
  KernelHandle hAdapter;
};
using NtStatus = LONG;
using OpenAdapterFromHdc = NtStatus(WINAPI*)(KernelOpenAdapterFromHdc*);
using WaitForVerticalBlankEvent = NtStatus(WINAPI*)(const KernelWaitForVerticalBlankEvent*);
using CloseAdapter = NtStatus(WINAPI*)(const KernelCloseAdapter*);

// Kept between waits. A non-zero adapter belongs to the monitor stored beside it, and source is
// that monitor's number on the adapter.
struct Kernel {
  bool looked = false;
  OpenAdapterFromHdc open = nullptr;
  WaitForVerticalBlankEvent wait = nullptr;
  CloseAdapter close = nullptr;
  HMONITOR monitor = nullptr;  // the adapter below is that monitor's
  KernelHandle adapter = 0;
  UINT source = 0;
} kernel;

// Null when the module or the function is missing, so callers must test before they call.
template <typename F>
F lookUp(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Harmless with nothing open. Clearing the monitor too makes the next realKernelWait see a
// mismatch and open again.
void closeKernelAdapter() {
  if (kernel.adapter && kernel.close) {
    const KernelCloseAdapter close{kernel.adapter};
    kernel.close(&close);
  }
  kernel.adapter = 0;
  kernel.monitor = nullptr;
}

bool openKernelAdapter(HMONITOR monitor) {
  MONITORINFOEXA info{};
  // The size tells GetMonitorInfoA that this is the longer structure, with room for szDevice.
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return false;
  // A device context of this one display, so the adapter and source that come back are the ones
  // driving it.
  HDC dc = CreateDCA(nullptr, info.szDevice, nullptr, nullptr);
  if (!dc) return false;
  KernelOpenAdapterFromHdc open{};
  open.hDc = dc;
  const NtStatus status = kernel.open(&open);
  // Needed only for the open call, so it goes before the status is looked at and neither outcome
  // leaks it.
  DeleteDC(dc);
  // An NTSTATUS below zero is a failure. The cache is written only after this, so a failed open
  // leaves no monitor recorded and the next wait tries again.
  if (status < 0) return false;
  kernel.monitor = monitor;
  kernel.adapter = open.hAdapter;
  kernel.source = open.VidPnSourceId;
  return true;
}

bool realKernelWait(HWND hwnd) {
  if (!kernel.looked) {
    // Set before the lookups, so a system lacking the functions is asked only once.
    kernel.looked = true;
    const HMODULE gdi = GetModuleHandleA("gdi32.dll");
    kernel.open = lookUp<OpenAdapterFromHdc>(gdi, "D3DKMTOpenAdapterFromHdc");
    kernel.wait = lookUp<WaitForVerticalBlankEvent>(gdi, "D3DKMTWaitForVerticalBlankEvent");
    kernel.close = lookUp<CloseAdapter>(gdi, "D3DKMTCloseAdapter");
  }
  if (!kernel.open || !kernel.wait) return false;
  const HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
  if (!monitor) return false;
  // True on the first wait, after a close, and when the window has moved to another monitor.
  if (monitor != kernel.monitor) {
    closeKernelAdapter();
    if (!openKernelAdapter(monitor)) return false;
  }
  const KernelWaitForVerticalBlankEvent wait{kernel.adapter, 0, kernel.source};
  if (kernel.wait(&wait) >= 0) return true;
  closeKernelAdapter();  // opened again next time, the adapter may be new
  return false;
}

struct Output {
  HMONITOR monitor = nullptr;
  IDXGIOutput* output = nullptr;
} dxgiOutput;

void releaseOutput() {
  if (dxgiOutput.output) dxgiOutput.output->Release();
  dxgiOutput = Output{};
}

// The output that shows the monitor, from a factory of its own: the
// device's may be gone.
IDXGIOutput* outputOf(HMONITOR monitor) {
  IDXGIFactory1* factory = nullptr;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) return nullptr;
  IDXGIOutput* found = nullptr;
  IDXGIAdapter1* adapter = nullptr;
  // found is tested first: once an output matches, no further adapter is fetched that would then
  // need a release.
  for (UINT a = 0; !found && factory->EnumAdapters1(a, &adapter) != DXGI_ERROR_NOT_FOUND; ++a) {
    IDXGIOutput* output = nullptr;
    for (UINT o = 0; !found && adapter->EnumOutputs(o, &output) != DXGI_ERROR_NOT_FOUND; ++o) {
      DXGI_OUTPUT_DESC desc{};
      // The match keeps the reference EnumOutputs gave it, which passes to the caller; every other
      // output is released here.
      if (SUCCEEDED(output->GetDesc(&desc)) && desc.Monitor == monitor)
        found = output;
      else
        output->Release();
    }
    adapter->Release();
  }
  factory->Release();
  return found;
}

bool realOutputWait(HWND hwnd) {
  const HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
  if (!monitor) return false;
  if (monitor != dxgiOutput.monitor) {
    // Released before the search, so if no output matches, the monitor stays null and the next
    // call searches again.
    releaseOutput();
    dxgiOutput.output = outputOf(monitor);
    if (!dxgiOutput.output) return false;
    dxgiOutput.monitor = monitor;
  }
  if (SUCCEEDED(dxgiOutput.output->WaitForVBlank())) return true;
  releaseOutput();
  return false;
}

// Waits on the compositor as a whole, so it takes no window and caches nothing.
bool realCompositorWait() { return SUCCEEDED(DwmFlush()); }

HRESULT realCreateDevice(D3D_DRIVER_TYPE type, ID3D11Device** device, ID3D11DeviceContext** context) {
  // Tried in this order, highest first; the level obtained is not passed on.
  const D3D_FEATURE_LEVEL wanted[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
  D3D_FEATURE_LEVEL got{};
  return D3D11CreateDevice(nullptr, type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, wanted, 3, D3D11_SDK_VERSION,
                           device, &got, context);
}

HRESULT realCreateSwapChain(IDXGIFactory2* factory, ID3D11Device* device, HWND hwnd,
                            const DXGI_SWAP_CHAIN_DESC1* desc, IDXGISwapChain1** chain) {
  return factory->CreateSwapChainForHwnd(device, hwnd, desc, nullptr, nullptr, chain);
}

HRESULT realResizeBuffers(IDXGISwapChain1* chain, UINT width, UINT height) {
  // Zero buffers and the unknown format keep what the chain has. DXGI refuses the resize while
  // references to its buffers are still held.
  return chain->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0);
}

HRESULT realGetBuffer(IDXGISwapChain1* chain, ID3D11Texture2D** buffer) {
  return chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(buffer));
}

HRESULT realCreateTarget(ID3D11Device* device, ID3D11Texture2D* buffer, ID3D11RenderTargetView** target) {
  return device->CreateRenderTargetView(buffer, nullptr, target);
}

HRESULT realPresent(IDXGISwapChain1* chain, UINT syncInterval, UINT flags) {
  return chain->Present(syncInterval, flags);
}

// 64 bits wide, so differences between two readings do not suffer the 49.7-day wrap of
// GetTickCount.
ULONGLONG realMilliseconds() { return GetTickCount64(); }

}  // namespace

PresentCalls realPresentCalls() {
  // The entries have no default values, so a new one must be set here or it holds garbage.
  PresentCalls c;
  c.createDevice = realCreateDevice;
  c.createSwapChain = realCreateSwapChain;
  c.resizeBuffers = realResizeBuffers;
  c.getBuffer = realGetBuffer;
  c.createTarget = realCreateTarget;
  c.present = realPresent;
  c.kernelWait = realKernelWait;
  c.outputWait = realOutputWait;
  c.compositorWait = realCompositorWait;
  c.gdiDraw = gdiShow;
  c.milliseconds = realMilliseconds;
  return c;
}

PresentCalls& presentCalls() {
  static PresentCalls calls = realPresentCalls();
  return calls;
}

// Empties both caches but keeps the looked-up functions; a later wait simply opens what it needs
// again.
void closeVerticalBlankWaits() {
  closeKernelAdapter();
  releaseOutput();
}
