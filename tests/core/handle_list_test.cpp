#include "runtime/core/handle_list.h"

#include <gtest/gtest.h>
