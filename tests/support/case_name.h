// Names for the cases of GoogleTest tables, for the tests only (the rest of
// the support library needs no test framework).
#ifndef KORVELD_TESTS_SUPPORT_CASE_NAME_H_
#define KORVELD_TESTS_SUPPORT_CASE_NAME_H_

#include <gtest/gtest.h>

#include <string>

namespace korveld::testing {

// Names each case of a parameterised test by its `name` member, which must
// hold letters, digits and underscores only:
//   INSTANTIATE_TEST_SUITE_P(Cases, LookUp, ValuesIn(cases()), CaseName());
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_CASE_NAME_H_
