#pragma once

// A private home for a test or benchmark process: HOME and the XDG folders
// pointed at a new temporary folder before any application object exists, so
// the process never reads or writes a real user's data. Qt Core only: the
// benchmarks compile it too, without the test suite.

#include <QString>

namespace tessary::privatehome {

// Makes the folder (named after `prefix`, e.g. "tessary-test") once and sets
// the environment; later calls return the same folder. It is removed when the
// process ends unless TESSARY_KEEP_TEST_HOME is set.
QString isolate(const char* prefix);

// The folder isolate() made; empty before.
QString path();

}  // namespace tessary::privatehome
