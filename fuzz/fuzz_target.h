#pragma once
// The entry point of a fuzz target, and what runs once before its first input:
//   FUZZ_TARGET(name) { ... data, size ...; return 0; }
//   FUZZ_TARGET_INIT(name) { ... }
// For a fuzz engine (PELNOR_FUZZ_ENGINE) they are the engine's LLVMFuzzerTestOneInput and
// LLVMFuzzerInitialize; in the replay binary, which holds every target, they are registered
// under the target's name (replay_main.cpp).
#include <cstddef>
#include <cstdint>

#if defined(PELNOR_FUZZ_ENGINE)

#define FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#define FUZZ_TARGET_INIT(name)                                \
  static void name##_init();                                  \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {        \
    name##_init();                                            \
    return 0;                                                 \
  }                                                           \
  static void name##_init()

#else

namespace fuzz_replay {
using OneInput = int (*)(const std::uint8_t* data, std::size_t size);
using Init = void (*)();
// Both return true, so that a namespace-scope constant can call them.
bool add_target(const char* name, OneInput one_input);
bool add_init(const char* name, Init init);
}  // namespace fuzz_replay

#define FUZZ_TARGET(name)                                                                            \
  static int name##_one_input(const std::uint8_t* data, std::size_t size);                          \
  [[maybe_unused]] static const bool name##_added = fuzz_replay::add_target(#name, name##_one_input); \
  static int name##_one_input(const std::uint8_t* data, std::size_t size)
#define FUZZ_TARGET_INIT(name)                                                                 \
  static void name##_init();                                                                   \
  [[maybe_unused]] static const bool name##_init_added = fuzz_replay::add_init(#name, name##_init); \
  static void name##_init()

#endif
