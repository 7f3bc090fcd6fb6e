#include "ProgressPacing.h"

#include <utility>

namespace kolvarin {

ProgressPacing::ProgressPacing(Clock clock) : clock_(std::move(clock)), started_(clock_()) {}

}  // namespace kolvarin
