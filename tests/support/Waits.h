#pragma once

namespace nomira::test {

// How long a test waits for a peer (the model stand-in, a TLS mail server) before it fails: long enough
// for a machine busy with parallel builds and tests, since a passing wait ends as soon as its condition
// holds.
constexpr int waitTimeout = 30'000;

} // namespace nomira::test
