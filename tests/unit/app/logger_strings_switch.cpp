// Points the string table at the logger tests' own script (compiled by qvrc into
// qvx_logger_test_module), the way the resource tests switch tables.
#include "res/detail/module.h"

extern "C" const qvx_res_module qvx_logger_test_module;

void UseLoggerTestStrings(bool on)
{
    pl::res::UseModuleForTesting(on ? &qvx_logger_test_module : nullptr);
}
