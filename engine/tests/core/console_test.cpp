#include "core/console.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::core {
namespace {

TEST(ConsoleLine, WritesThePartsAsOneLineWhateverItsLength) {
  const std::string long_part(1000, 'x');
  const std::string near_limit(255, 'y');
  testing::internal::CaptureStdout();
  console_line({"send_msg_to_ui:", "3", ",", "Response bytes:1024"});
  console_line("");
  console_line({"head ", long_part, " tail"});
  console_line(near_limit);
  console_line({near_limit, "z"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "send_msg_to_ui:3,Response bytes:1024\n\nhead " + long_part + " tail\n" + near_limit +
                "\n" + near_limit + "z\n");
}

}  // namespace
}  // namespace vesk::core
