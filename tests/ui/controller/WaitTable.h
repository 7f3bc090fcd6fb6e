#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "FakePort.h"
#include "TempDir.h"

namespace kolvarin::test {

inline constexpr char kOldOutput[] = "the old output\r\n";

inline std::string ManyRecords(std::size_t bytes) {
  std::string data;
  while (data.size() < bytes) data += "AB 1.5\r\n";
  return data;
}

// Waits the window must outlive: each is cancelled one second after the press (on the fake
// clock), and a held call released a tenth of a second later. The table's cases that every host
// has stand in WaitTableTest.cpp; a host's own (the FIFOs of Linux) beside its other tests.
struct WaitCase {
  const char* name;
  // Sets the case up in `dir`: what the test undoes at its end (empty: nothing), or nothing when
  // it could not be set up.
  std::function<std::optional<std::function<void()>>(const TempDir& dir, FakePort& port)> arrange;
};

inline void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitTableTest : public ::testing::TestWithParam<WaitCase> {};

}  // namespace kolvarin::test
