/*
 * Checks two helpers of the capture route without a CAD application or a window: the typed bitmap
 * export line and the cropping of a raster.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "workflows/capture_workflow.h"
#include "workflows/workflow_error.h"

namespace rectiq::workflows {
namespace {

TEST(CaptureStepsTest, ExportCommandQuotesThePathAndRefusesWhatWouldBreakTheLine) {
  EXPECT_EQ(BitmapExportCommand("C:\\Tools\\rectiq.bmp"),
            "_.BMPOUT\r\"C:\\Tools\\rectiq.bmp\"\r\r");
  // A quote would end the quoted path early, and a carriage return or line feed would act as Enter
  // in the middle of it.
  for (const char* path : {"C:\\a\"b.bmp", "C:\\a\rb.bmp", "C:\\a\nb.bmp"}) {
    EXPECT_THROW(BitmapExportCommand(path), WorkflowError);
  }
}

TEST(CaptureStepsTest, CropCopiesTheRectangleAndLeavesWhatLiesOutsideBlack) {
  // Each pixel holds its own x and y, so a copied pixel tells where it came from; the constant 200
  // tells it from black.
  engine::Raster view(4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) view.SetPixel(x, y, std::uint8_t(x), std::uint8_t(y), 200);
  }
  const engine::Raster crop = CropRaster(view, 2, 1, 3, 3);
  ASSERT_EQ(crop.Width(), 3);
  ASSERT_EQ(crop.Height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* p = crop.Pixel(x, y);
      // Crop pixel (1, 1) comes from view (3, 2), the last one inside; x = 2 would need column 4
      // of a view 4 wide.
      const bool inside = 2 + x < 4 && 1 + y < 3;
      EXPECT_EQ(p[0], inside ? 2 + x : 0) << x << "," << y;
      EXPECT_EQ(p[1], inside ? 1 + y : 0) << x << "," << y;
      EXPECT_EQ(p[2], inside ? 200 : 0) << x << "," << y;
    }
  }
  // A rectangle that starts left of and above the picture.
  const engine::Raster shifted = CropRaster(view, -1, -1, 2, 2);
  EXPECT_EQ(shifted.Pixel(0, 0)[2], 0);
  // This is view pixel (0, 0), whose first two channels are 0 anyway, so only the third shows that
  // it was copied.
  EXPECT_EQ(shifted.Pixel(1, 1)[2], 200);
}

}  // namespace
}  // namespace rectiq::workflows
