// Scene 2: the crypt among graves.
#include "scenes/CSaverApp.h"

HRESULT CSaverApp::RenderScene2() {
  HRESULT hr = BeginSceneFrame("02_bg");
  if (FAILED(hr)) return hr;
  DrawCloudLayer("02_clouds", "02_clouds_bg", 0.33f);
  DrawBatPass();
  return EndSceneFrame(scene2.bolt);
}
