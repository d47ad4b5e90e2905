// Every test of the game runs with a temporary home, so that no test reads or writes the data
// directory of whoever runs them: rules such as the descent save the game on their own.
#include <memory>

#include "gtest/gtest.h"
#include "sundrelin/testing/testhome.h"

namespace sundrelin {
namespace {

class temporaryHome : public testing::Environment {
 public:
  void SetUp() override { home = std::make_unique<testHome>(); }
  void TearDown() override { home.reset(); }

 private:
  std::unique_ptr<testHome> home;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new temporaryHome);

}  // namespace
}  // namespace sundrelin
