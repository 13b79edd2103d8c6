// The recorder behind the device trace: the line and the arguments each kind
// of call leaves, and the failures a test sets on the trace.
#include <gtest/gtest.h>

#include "platform/ddraw/DeviceRecorder.h"

namespace dm::ddraw {
namespace {

// Makes ten calls and checks them twice, as text from Dump and as fields from Calls. The fields
// are picked by index, so a call added in the middle shifts the checks after it.
TEST(DeviceRecorder, EachKindOfCallLeavesItsLineAndArguments) {
  DeviceTrace trace;
  ScopedTrace on(trace);
  int device = 0;
  // The address serves to tell devices apart: it comes back in each recorded call, while a
  // recorder built without one leaves null.
  const DeviceRecorder recorder(&device);
  D3DMATRIX view{};
  view._43 = 5.0f;
  recorder.SetTransform(D3DTRANSFORMSTATE_VIEW, view);
  recorder.SetTransform(9, view);  // no such transform: named "?"
  recorder.SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
  recorder.SetTextureStageState(1, D3DTSS_COLOROP, 4);
  recorder.SetTextureStageState(1, D3DTSS_COUNT - 1, 7);  // a state without a name: its number
  const float corners[] = {0, 0, 0, 8, 0, 0, 0, 8, 0};
  const WORD indices[] = {2, 1, 0};
  // The callback fills in the state kept with the draw, which is read back below through
  // draw.state.
  recorder.Draw({true, D3DPT_TRIANGLELIST, D3DFVF_XYZ, corners, 3, indices, 3}, true,
                [](TraceState* s) { s->renderStates[D3DRENDERSTATE_ZENABLE] = 1; });
  // Arguments the device refused are not read.
  recorder.Draw({false, D3DPT_TRIANGLEFAN, D3DFVF_XYZ, nullptr, 3, nullptr, 0}, false, [](TraceState*) {});
  const D3DRECT area{1, 2, 3, 4};
  recorder.Clear(1, &area, D3DCLEAR_TARGET, 0xFF00FF00u, 0.5f);
  DeviceRecorder().Blt(DD_OK, DDBLT_WAIT, nullptr, {0, 0, 4, 4}, nullptr, {1, 1, 2, 2});
  DeviceRecorder().Flip();

  EXPECT_EQ(trace.Dump(),
            "SetTransform(VIEW)\n"
            "SetTransform(?)\n"
            "SetRenderState(ZENABLE, 1)\n"
            "SetTextureStageState(1, COLOROP, 4)\n"
            "SetTextureStageState(1, 23, 7)\n"
            "DrawIndexedPrimitive(4, fvf 0x2, 3 vertices, 3 indices)\n"
            "DrawPrimitive(6, fvf 0x2, 3 vertices)\n"
            "Clear(1 rects, flags 0x1, color 0xFF00FF00, z 0.5)\n"
            "Blt(dest 0,0-4,4, source 1,1-2,2, flags 0x1000000)\n"
            "Flip()\n");
  const std::vector<TraceCall>& calls = trace.Calls();
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[0].device, &device);
  EXPECT_EQ(calls[0].arg0, static_cast<DWORD>(D3DTRANSFORMSTATE_VIEW));
  EXPECT_EQ(calls[0].matrix._43, 5.0f);
  EXPECT_EQ(calls[4].arg0, 1u);
  EXPECT_EQ(calls[4].arg1, D3DTSS_COUNT - 1);
  EXPECT_EQ(calls[4].arg2, 7u);
  const TraceCall& draw = calls[5];
  EXPECT_EQ(draw.kind, TraceKind::DrawIndexedPrimitive);
  ASSERT_EQ(draw.vertices.size(), 3u);
  // Three floats a vertex, so the second one starts at the 8. The format holds a position only,
  // hence no diffuse colour.
  EXPECT_EQ(draw.vertices[1].x, 8.0f);
  EXPECT_FALSE(draw.vertices[1].hasDiffuse);
  EXPECT_EQ(draw.indices, (std::vector<WORD>{2, 1, 0}));
  EXPECT_EQ(draw.state.Render(D3DRENDERSTATE_ZENABLE), 1u);
  // The refused draw still has its line and its vertex count, but its null vertex pointer was not
  // followed.
  EXPECT_TRUE(calls[6].vertices.empty());
  EXPECT_EQ(calls[7].destRect.right, 3);
  EXPECT_EQ(calls[7].z, 0.5f);
  EXPECT_EQ(calls[8].device, nullptr);
  EXPECT_EQ(calls[8].sourceRect.left, 1);
}

TEST(DeviceRecorder, FailuresAreTakenOnceAndNothingIsRecordedWithoutATrace) {
  // Built before any trace exists, yet it works inside the scope below: the current trace is
  // looked up at the time of a call.
  const DeviceRecorder recorder;
  EXPECT_EQ(recorder.InjectedFailure(TraceKind::Clear), 0);
  DeviceTrace trace;
  {
    ScopedTrace on(trace);
    // Arms one failure for one kind. The BeginScene query neither receives it nor uses it up; the
    // first Clear takes it and the second succeeds.
    trace.FailNext(TraceKind::Clear, DDERR_SURFACELOST);
    EXPECT_EQ(recorder.InjectedFailure(TraceKind::BeginScene), 0);
    EXPECT_EQ(recorder.InjectedFailure(TraceKind::Clear), DDERR_SURFACELOST);
    EXPECT_EQ(recorder.InjectedFailure(TraceKind::Clear), 0);
  }
  // The trace object still exists, but its scope has ended, so these calls leave nothing in it.
  recorder.BeginScene();
  recorder.SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
  // Asking for injected failures inside the scope has left no entry either.
  EXPECT_TRUE(trace.Calls().empty());
}

}  // namespace
}  // namespace dm::ddraw
