/*
 * Holds the effects in one constant array and finds rows by a scan from the top, returning
 * pointers into the array that stay valid for the whole run.
 */
#include "render/effect_table.h"

#include "render/effects.h"

namespace s3d {

namespace {

// The null routines of NoS3D make effectDraws false, so renderEffect returns before any call. Only
// `even` is tested there: a row that sets it must set `odd` too.
const EffectRow kEffects[] = {
    {NoS3D, "No S3D", "no-s3d", nullptr, nullptr, false},
    {AquaContur, "S3D Aqua-Contur", "aqua-contur", drawAquaConturEven, drawAquaConturOdd, false},
    {DynamicVScan, "S3D Dynamic VSCAN (use +/-)", "dynamic-vscan", drawDynamicVScanEven, drawDynamicVScanOdd, false},
    {OnePixVScan, "S3D 1 PIX VScan", "one-pix-vscan", drawOnePixVScanEven, drawOnePixVScanOdd, false},
    // VScanLine builds on black, not on the presented picture.
    {VScanLine, "S3D VScanLine (use +/-)", "vscan-line", drawVScanLineEven, drawVScanLineOdd, true},
};

}  // namespace

std::span<const EffectRow> effectTable() {
  return kEffects;
}

const EffectRow* effectRow(int mode) {
  for (const EffectRow& row : kEffects)
    if (row.mode == mode) return &row;
  return nullptr;
}

const EffectRow* effectNamed(std::string_view name) {
  for (const EffectRow& row : kEffects)
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace s3d
