#include "MethodDesigns.h"

namespace kolvarin {

const SaveDialogDesign& SaveDialogDesignFor(const ConversionMethod& method) {
  // Every method is an entry of kConversionMethods, and the designs stand in the same order.
  return kSaveDialogDesigns[static_cast<std::size_t>(&method - kConversionMethods.data())];
}

}  // namespace kolvarin
