"""Every algorithm of the korveld provider."""

from .annotations_algorithm import AnnotationsAlgorithm
from .check_algorithm import CheckAlgorithm
from .index_algorithm import IndexAlgorithm
from .mosaic_algorithm import MosaicAlgorithm
from .worldfiles_algorithm import WorldFilesAlgorithm


def all_algorithms():
    return [CheckAlgorithm(), WorldFilesAlgorithm(), AnnotationsAlgorithm(),
            MosaicAlgorithm(), IndexAlgorithm()]
