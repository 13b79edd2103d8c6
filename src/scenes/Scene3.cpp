// Scene 3: the witch's kitchen.
#include "scenes/CSaverApp.h"

HRESULT CSaverApp::RenderScene3() {
  HRESULT hr = BeginSceneFrame("03_bg");
  if (FAILED(hr)) return hr;
  DrawCloudLayer("03_clouds", "03_clouds_bg", 0.33f);
  DrawBatPass();
  return EndSceneFrame(scene3.bolt);
}
