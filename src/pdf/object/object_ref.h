// ObjectRef: the (object number, generation) pair of an indirect reference
// "n g R". A plain value; nothing about it is checked when it is made.
#pragma once

#include <cstdint>

struct ObjectRef {
  int32_t num = 0;
  int32_t gen = 0;

  bool operator==(const ObjectRef&) const = default;
};
