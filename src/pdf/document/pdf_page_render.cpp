// PdfPage::render: hands the page to an output device and runs its content.
#include <cstdio>

#include "config/global_settings.h"
#include "pdf/content/annotation_list.h"
#include "pdf/content/content_interpreter.h"
#include "pdf/content/output_device.h"
#include "pdf/document/pdf_catalog.h"
#include "pdf/document/pdf_page.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/xref/xref_table.h"

void PdfPage::render(OutputDevice* device, double hResolution, double vResolution, int32_t rotate,
                     bool useMediaBox, bool crop, bool printing, PdfCatalog* catalog) {
  // When the device declines the page, nothing is interpreted or drawn, and the rotation is never
  // computed.
  if (!device->acceptPageSlice(this, hResolution, vResolution, rotate, useMediaBox, crop, -1, -1,
                               -1, -1, printing, catalog, nullptr, nullptr)) {
    return;
  }
  // Adds the page's own rotation and folds the sum by one step of 360 either way: 90 + 270 = 360
  // becomes 0, and -90 + 0 = -90 becomes 270.
  rotate += rotation();
  if (rotate >= 360) {
    rotate -= 360;
  } else if (rotate < 0) {
    rotate += 360;
  }

  // The drawing box; the CropBox needs no separate clip when it is the box.
  const PdfRect& box = useMediaBox ? pageMediaBox() : pageCropBox();
  if (!useMediaBox) crop = false;
  // cropBox is non-null only when both useMediaBox and crop were set; it then becomes the clip
  // handed to the interpreter.
  const PdfRect* cropBox = crop ? &pageCropBox() : nullptr;

  GlobalSettings* settings = globalSettings();
  if (settings && settings->printCommands()) {
    const PdfRect& m = pageMediaBox();
    const PdfRect& c = pageCropBox();
    std::printf("***** MediaBox = ll:%g,%g ur:%g,%g\n", m.x1, m.y1, m.x2, m.y2);
    std::printf("***** CropBox = ll:%g,%g ur:%g,%g\n", c.x1, c.y1, c.x2, c.y2);
    std::printf("***** Rotate = %d\n", rotation());
  }

  BoxRect drawBox{box.x1, box.y1, box.x2, box.y2};
  BoxRect clipBox;
  if (cropBox) clipBox = BoxRect{cropBox->x1, cropBox->y1, cropBox->x2, cropBox->y2};
  // The interpreter gets the drawing box, the optional clip, the folded rotation and the
  // document's shared font cache. Without a catalog it runs with no font cache and no
  // optional-content configuration.
  ContentInterpreter interpreter(table_, device, number_, resourcesDict(), hResolution, vResolution,
                                 drawBox, cropBox ? &clipBox : nullptr, rotate, nullptr, nullptr,
                                 catalog ? catalog->fontCache() : nullptr);
  if (catalog) interpreter.setOptionalContent(catalog->optionalContent());
  // "Contents" is resolved only here, so a reference to a missing object gives Null and no content
  // is drawn. The save and restore around runContent keep the content's graphics state from
  // carrying into the annotations drawn next by the same interpreter.
  PdfObject contents = contents_.resolve(table_);
  if (!contents.isNull()) {
    interpreter.saveGraphicsState();
    interpreter.runContent(contents, true);
    interpreter.restoreGraphicsState();
  }

  // Annotations, drawn over the page content by the same interpreter.
  PdfObject annots = annots_.resolve(table_);
  // Without a catalog the list gets Null in place of the AcroForm.
  AnnotationList annotations(table_, catalog ? catalog->acroForm() : PdfObject::null(), annots);
  if (catalog && catalog->acroForm().isDict()) {
    const PdfDict& form = *catalog->acroForm().getDict();
    bool need = false;
    // Widget appearances are rebuilt only when "NeedAppearances" is a boolean true; a missing or
    // non-boolean value leaves them as stored.
    if (form.findBool("NeedAppearances", &need) && need) annotations.regenerateWidgetAppearances(form);
  }
  // flushPending runs only when at least one annotation was drawn.
  if (annotations.count() > 0) {
    if (settings && settings->printCommands()) std::printf("***** Annotations\n");
    for (int32_t i = 0; i < annotations.count(); ++i) {
      annotations.at(i)->draw(&interpreter, printing);
    }
    device->flushPending();
  }
}
