// Exact rational (GMP) references for the tests of the fits, written apart
// from the program's code: each fit from its normal equations in the plain
// parameters, solved by Cramer's rule.
#ifndef KORVELD_TESTS_EXACT_REFERENCE_H_
#define KORVELD_TESTS_EXACT_REFERENCE_H_

#include <gmpxx.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace korveld::testing {

// The exact rational of a double.
inline mpq_class q(double value) { return mpq_class(value); }

// |value - exact| relative to the larger of 1 and |exact|.
inline double relative_gap(double value, const mpq_class& exact) {
  double reference = exact.get_d();
  return std::fabs(value - reference) / std::max(1.0, std::fabs(reference));
}

// The determinant of a square matrix, by cofactors along the first row.
inline mpq_class determinant(const std::vector<std::vector<mpq_class>>& m) {
  std::size_t n = m.size();
  if (n == 1) return m[0][0];
  mpq_class sum = 0;
  for (std::size_t column = 0; column < n; ++column) {
    std::vector<std::vector<mpq_class>> minor;
    for (std::size_t row = 1; row < n; ++row) {
      std::vector<mpq_class> line;
      for (std::size_t j = 0; j < n; ++j) {
        if (j != column) line.push_back(m[row][j]);
      }
      minor.push_back(line);
    }
    mpq_class term = m[0][column] * determinant(minor);
    sum += column % 2 == 0 ? term : mpq_class(-term);
  }
  return sum;
}

// The least-squares solution c of rows * c = values (one row of basis
// values per observation), by Cramer's rule on the normal equations.
inline std::vector<mpq_class> least_squares(
    const std::vector<std::vector<mpq_class>>& rows,
    const std::vector<mpq_class>& values) {
  std::size_t n = rows.front().size();
  std::vector<std::vector<mpq_class>> normal(n, std::vector<mpq_class>(n, 0));
  std::vector<mpq_class> right(n, 0);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        normal[i][j] += rows[k][i] * rows[k][j];
      }
      right[i] += rows[k][i] * values[k];
    }
  }
  mpq_class whole = determinant(normal);
  std::vector<mpq_class> solution(n);
  for (std::size_t column = 0; column < n; ++column) {
    auto replaced = normal;
    for (std::size_t row = 0; row < n; ++row)
      replaced[row][column] = right[row];
    solution[column] = determinant(replaced) / whole;
  }
  return solution;
}

// The least-squares (c0, c1, c2) of value = c0 + c1 px + c2 py over the
// given pixel positions.
inline std::array<mpq_class, 3> exact_plane(
    const std::vector<std::array<mpq_class, 2>>& pixels,
    const std::vector<mpq_class>& values) {
  std::vector<std::vector<mpq_class>> rows;
  for (const auto& pixel : pixels) rows.push_back({1, pixel[0], pixel[1]});
  std::vector<mpq_class> c = least_squares(rows, values);
  return {c[0], c[1], c[2]};
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_EXACT_REFERENCE_H_
