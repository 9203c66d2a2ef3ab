#pragma once

#include <QString>

// The test build's process-start hook: when the hook file names an existing
// loader (key "loader" of group "test"), that loader is started in place of
// the program, with the program path as its first argument.
namespace VeTestHooks {

void install();
// The hook file: "/autotest_uxfc/test.ini", or VELMORA_TEST_HOOK_FILE when set.
QString hookFile();

} // namespace VeTestHooks
