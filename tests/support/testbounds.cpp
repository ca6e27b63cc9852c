#include "tests/support/testbounds.h"

namespace tessary::test {

int slowFactor()
{
    return TESSARY_TEST_SLOW_FACTOR;
}

}  // namespace tessary::test
