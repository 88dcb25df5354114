"""Every algorithm of the korveld provider."""

from .check_algorithm import CheckAlgorithm
from .worldfiles_algorithm import WorldFilesAlgorithm


def all_algorithms():
    return [CheckAlgorithm(), WorldFilesAlgorithm()]
