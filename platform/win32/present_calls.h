// The system calls of the presentation paths, through one table of function
// pointers. The program uses the real calls; a test replaces entries to make
// a call return what a real PC returns and Wine never does (a removed or
// hung device, a failed vertical-blank wait), and to watch what is drawn.
#pragma once
#include "platform/win32/present_d3d11.h"
#include "platform/win32/present_gdi.h"
// After windows.h, which they need.
#include <d3d11.h>
#include <dxgi1_2.h>

struct PresentCalls {
  // D3D11CreateDevice with the driver type (hardware, WARP).
  HRESULT (*createDevice)(D3D_DRIVER_TYPE type, ID3D11Device** device, ID3D11DeviceContext** context);
  HRESULT (*createSwapChain)(IDXGIFactory2* factory, ID3D11Device* device, HWND hwnd,
                             const DXGI_SWAP_CHAIN_DESC1* desc, IDXGISwapChain1** chain);
  HRESULT (*resizeBuffers)(IDXGISwapChain1* chain, UINT width, UINT height);
  HRESULT (*getBuffer)(IDXGISwapChain1* chain, ID3D11Texture2D** buffer);
  HRESULT (*createTarget)(ID3D11Device* device, ID3D11Texture2D* buffer, ID3D11RenderTargetView** target);
  HRESULT (*present)(IDXGISwapChain1* chain, UINT syncInterval, UINT flags);

  // The waits for the vertical blank of the window's monitor; true when
  // the wait was made.
  bool (*kernelWait)(HWND hwnd);  // D3DKMTWaitForVerticalBlankEvent
  bool (*outputWait)(HWND hwnd);  // IDXGIOutput::WaitForVBlank
  bool (*compositorWait)();       // DwmFlush

  // GDI: the frame drawn on the device context, black around it.
  void (*gdiDraw)(HWND hwnd, HDC dc, const PlacedFrame& frame);

  // Milliseconds of a steady clock: the back-off between re-creations.
  ULONGLONG (*milliseconds)();
};

// The table in use; tests change its entries and put it back with
// realPresentCalls().
PresentCalls& presentCalls();
PresentCalls realPresentCalls();

// Releases what the real waits keep (adapter and output handles).
void closeVerticalBlankWaits();
