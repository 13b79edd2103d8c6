// Reference counting shared by the DirectDraw/Direct3D objects: the object
// deletes itself when its count reaches zero. Single-threaded, like the
// program that uses it.
#pragma once

#include "platform/win32/types.h"

namespace dm::ddraw {

class RefCounted {
 public:
  ULONG AddRefImpl() { return ++refs_; }
  ULONG ReleaseImpl() {
    ULONG left = --refs_;
    if (left == 0) DeleteSelf();
    return left;
  }
  ULONG RefCount() const { return refs_; }

 protected:
  virtual ~RefCounted() = default;
  virtual void DeleteSelf() { delete this; }

 private:
  ULONG refs_ = 1;
};

}  // namespace dm::ddraw
