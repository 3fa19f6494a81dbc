#include "platform/texts.h"

#include <array>
#include <cstddef>

namespace rectiq::platform {

namespace {

struct Entry {
  TextKey key;
  const char* japanese;  // the tool's first texts, kept byte for byte
  const char* english;
};

// In the order of the keys (checked below). A text that is a head goes on with what the code
// appends (a path, a size, a number in the user's locale).
constexpr Entry kTexts[] = {
    {TextKey::kTargetCadHint, "ターゲット CAD を変更", "Change target CAD"},
    {TextKey::kSelectCaption, "画像と台形ポリラインを一緒に選択", "Select image and outline"},
    {TextKey::kSelectHint, "画像と台形補正用のポリランを選択",
     "Select the image and the polyline traced on it, and correct"},
    {TextKey::kAttachCaption, "補正画像をアタッチ", "Attach to drawing"},
    {TextKey::kAttachHint, "イメージアタッチを実行", "Attach the corrected image to the drawing"},
    {TextKey::kRealSizeCaption, "画像の実寸を変更", "Set real size"},
    {TextKey::kRealSizeHint, "画像の実寸を変更", "Scale an image to its real width (imgSize)"},
    {TextKey::kOpenFolderCaption, "出力フォルダを開く", "Open output folder"},
    {TextKey::kOpenFolderHint, "台形補正後のファイルフォルダを開く",
     "Open the folder of the corrected images"},
    {TextKey::kUseCaptureCaption, "画面キャプチャを使う", "Screen capture"},
    {TextKey::kDrawOutlineCaption, "画像上に台形ポリラインを描く", "Draw outline on image"},
    {TextKey::kBicubicCaption, "バイキュービックを使う", "Use bicubic"},
    {TextKey::kRealProportionsCaption, "実際の縦横比で補正", "Real proportions"},
    {TextKey::kSnapCaption, "輪郭を写真の縁に合わせる", "Snap outline to photo edges"},
    {TextKey::kSourceLabel, "元画像", "Source"},
    {TextKey::kOutputLabel, "作成画像", "Output"},
    {TextKey::kSettingsNotWritten, "設定ファイルに書き込めませんでした。\n",
     "Could not write the settings file.\n"},

    {TextKey::kTargetCadCaption, "ターゲット CAD", "Target CAD"},
    {TextKey::kTargetNameLabel, "名称 （説明）", "Name (description)"},
    {TextKey::kTargetProgIdLabel, "ProgID （クラス文字列）", "ProgID (class name)"},
    {TextKey::kAddCaption, "追加", "Add"},
    {TextKey::kDeleteCaption, "削除", "Delete"},
    {TextKey::kChangeCaption, "変更", "Change"},
    {TextKey::kCancelCaption, "取り消し", "Cancel"},

    {TextKey::kNotRegistered,
     "CAD アプリケーションが登録されていません: ", "CAD application not registered: "},
    {TextKey::kNotRunning,
     "CAD アプリケーションが起動していません: ", "CAD application not running: "},
    {TextKey::kNotCompatible,
     "AutoCAD 互換のオートメーションに応答しません: ", "No AutoCAD-compatible automation: "},
    {TextKey::kNoAnswer, "CAD アプリケーションが応答しません: ", "CAD application not answering: "},

    {TextKey::kNoPolyline, "ポリラインが含まれていません。", "No polyline was selected."},
    {TextKey::kVertexCount, "ポリラインの頂点数が 4 ではありません。",
     "The polyline does not have 4 vertices."},
    {TextKey::kImageNotTurned,
     "CAD が画像の回転を拒否しました (ロックされた画層?): 回転 0 の範囲を計算で求めました",
     "CAD refused to rotate the image (locked layer?): its extents at rotation 0 were worked out"},
    {TextKey::kSourcePixelSize, "元画像のサイズ：pxW=", "Source image size: pxW="},
    {TextKey::kSourceDrawingSize, "CAD 上のサイズ：mmW=", "Size in CAD: mmW="},
    {TextKey::kSourceRotation, "CAD 上の回転角度：rotDeg=", "Rotation in CAD: rotDeg="},
    {TextKey::kSourceOrigin, "CAD 上の左上原点：", "Top left corner in CAD: "},

    {TextKey::kOutlineDrawingCoordinates, "台形ポリラインの実座標= ", "Outline in drawing= "},
    {TextKey::kOutlineCadCoordinates, "左上を基点とした台形ポリラインのCAD 座標= ",
     "Outline from image's top left, drawing units= "},
    {TextKey::kOutlinePixelCoordinates,
     "左上を基点とした台形ポリラインの px 座標= ", "Outline from image's top left, px= "},

    {TextKey::kPolylineTurnedHere,
     "CAD がポリラインの回転を拒否しました (ロックされた画層?): 頂点をこちらで回転して読みました",
     "CAD refused to rotate the polyline (locked layer?): its vertices were rotated here"},
    {TextKey::kSourceUnreadable,
     "画像ファイルを読み込めませんでした: ", "Could not read the image file: "},
    {TextKey::kImageFileRead, "読み込んだ画像ファイル：", "Image file read: "},
    {TextKey::kImageNotFound, "画像ファイルが見つかりませんでした: ", "Image file not found: "},
    {TextKey::kFoldersSearched, " (探したフォルダ: ", " (folders searched: "},
    {TextKey::kNoFolders, "なし", "none"},
    {TextKey::kExifOrientation,
     "EXIF の向きを適用：orientation=", "EXIF orientation applied: orientation="},
    {TextKey::kSizeMismatch, "画像ファイルの大きさが CAD 上の画像と違います: ",
     "The image file's size is not the image's size in CAD: "},
    {TextKey::kSizeInCad, "CAD 上 ", "in CAD "},
    {TextKey::kSizeOfFile, ", ファイル ", ", file "},

    {TextKey::kProportions, "実際の縦横比= ", "Real proportions= "},
    {TextKey::kProportionsTypicalFocalLength,
     "代替: 標準の焦点距離= ", "fallback: typical focal length= "},
    {TextKey::kProportionsCameraModel, "カメラモデル, 焦点距離= ", "camera model, focal length= "},
    {TextKey::kProportionsParallelSides, "向かい合う辺が平行, 台形の歪みなし)",
     "opposite sides parallel, no keystone)"},
    {TextKey::kProportionsOnePairParallel, "一組の辺が平行で焦点距離が決まらない)",
     "one pair of sides parallel, focal length unknown)"},
    {TextKey::kProportionsNoFocalLength, "焦点距離が求まらない, 切り抜いた写真?)",
     "no focal length found, cropped photo?)"},
    {TextKey::kProportionsFocalLengthOutOfRange, "求めた焦点距離が範囲外)",
     "focal length found out of range)"},
    {TextKey::kProportionsNotConvex, "代替: 既定の規則, 凸四角形でない)",
     "fallback: default rule, outline not convex)"},
    {TextKey::kNoImageForProportions,
     "実際の縦横比: 画像が選択されていないため画面上の大きさで補正",
     "Real proportions: no image selected, corrected to the size on screen"},
    {TextKey::kRecordedFocal, "EXIF の焦点距離: ", "EXIF focal length: "},
    {TextKey::kRecorded35mm, "35 mm 換算 ", "35 mm equivalent "},
    {TextKey::kRecordedFocalPlane, " mm (焦点面の解像度から)",
     " mm (from the focal plane resolution)"},
    {TextKey::kRecordedUsed, "使用", "used"},
    {TextKey::kRecordedContradicted, "輪郭と合わないため不使用 (切り抜き・縮小した写真?)",
     "not used, the outline says otherwise (cropped or resized photo?)"},
    {TextKey::kRecordedImplausible, "画像の大きさに合わないため不使用",
     "not used, it does not fit the picture's size"},
    {TextKey::kRecordedUnconfirmed, "輪郭から確かめられないため不使用",
     "not used, the outline cannot confirm it"},
    {TextKey::kRecordedNotNeeded, "不要 (台形の歪みなし)", "not needed (no keystone)"},

    {TextKey::kSnapSide, "輪郭の辺 ", "Outline side "},
    {TextKey::kSnapMoved, "写真の縁に合わせて ", "moved to the photo's edge by "},
    {TextKey::kSnapMovedUnit, " px 移動", " px"},
    {TextKey::kSnapKept, "描いた線のまま (", "kept as traced ("},
    {TextKey::kSnapNoEdge, "はっきりした直線の縁がない)", "no clear straight edge)"},
    {TextKey::kSnapRivalEdges, "同じくらい強い縁が二本ある)", "two edges of like strength)"},
    {TextKey::kSnapOtherAngle, "縁の向きが違う)", "the edge runs at another angle)"},
    {TextKey::kSnapLeavesPicture, "辺が画像の外に出る)", "the side leaves the picture)"},
    {TextKey::kSnapTooShort, "辺が短すぎる)", "too short)"},

    {TextKey::kTwistedView,
     "ビューがねじれています（VIEWTWIST が 0 ではありません）。ねじれを 0 "
     "に戻すか、画面キャプチャを使わずに画像ファイルから補正してください。",
     "The view is twisted (VIEWTWIST is not 0). Set the twist back to 0, or untick \"Use screen "
     "capture\" to correct from the image file."},
    {TextKey::kLayoutView,
     "レイアウトのビューポートからは画面キャプチャできません。モデル "
     "タブで実行するか、画面キャプチャを使わずに画像ファイルから補正してください。",
     "Screen capture does not work in a layout viewport. Run it in the Model tab, or untick "
     "\"Screen capture\" to correct from the image file."},
    {TextKey::kViewportUnknown,
     "現在のビューポートが描画ウィンドウのどこにあるか分かりません。ビューポートを 1 "
     "つにするか、画面キャプチャを使わずに画像ファイルから補正してください。",
     "Cannot tell where the current viewport lies in the drawing window. Use one viewport, or "
     "untick \"Screen capture\" to correct from the image file."},
    {TextKey::kNothingDrawn,
     "描画ウィンドウから画像を取り込めませんでした。画面キャプチャを使わずに画像ファイルから補正"
     "してください。",
     "Could not take the picture from the drawing window. Untick \"Screen capture\" to "
     "correct from the image file."},

    {TextKey::kConsoleSnapSide, "輪郭の辺 ", "snap side "},
    {TextKey::kConsoleSnapMoved, "移動 ", "moved "},
    {TextKey::kConsoleSnappedQuad, "合わせた四隅:", "snapped quad:"},
    {TextKey::kConsoleAspect, "縦横比 ", "aspect "},
    {TextKey::kConsoleCameraModel, "カメラモデル, 焦点距離 ", "camera model, focal length "},
    {TextKey::kConsoleParallelSides, "向かい合う辺が平行, 台形の歪みなし",
     "opposite sides parallel, no keystone"},
    {TextKey::kConsoleTypicalFocalLength, "標準の焦点距離 ", "typical focal length "},
    {TextKey::kConsoleOnePairParallel, "一組の辺が平行: 四隅からは決まらない)",
     "one pair of sides parallel: the corners cannot tell it)"},
    {TextKey::kConsoleNoFocalLength, "四隅に合う焦点距離がない: 切り抜いた写真か長方形でない?)",
     "no focal length fits the corners: cropped photo or no rectangle?)"},
    {TextKey::kConsoleFocalLengthOutOfRange, "求めた焦点距離はどのカメラのものでもない)",
     "the focal length found is no camera's)"},
    {TextKey::kConsoleNotConvex, "既定の規則 (輪郭が凸四角形でない)",
     "default rule (the outline is no convex quadrilateral)"},
    {TextKey::kConsoleRecordedFocal, "EXIF の焦点距離 ", "EXIF focal length "},
    {TextKey::kConsoleRecorded35mm, " mm (35 mm 換算)", " mm (35 mm equivalent)"},
    {TextKey::kConsoleRecordedFocalPlane, " mm (焦点面の解像度から)",
     " mm (focal plane resolution)"},
    {TextKey::kConsoleRecordedContradicted, "不使用, 四隅と合わない (切り抜き・縮小した写真?)",
     "not used, the corners say otherwise (cropped or resized photo?)"},
    {TextKey::kConsoleRecordedImplausible, "不使用, この写真を撮れるカメラがない",
     "not used, no camera takes this picture with it"},
    {TextKey::kConsoleRecordedUnconfirmed, "不使用, 四隅から確かめられない",
     "not used, the corners cannot confirm it"},
    {TextKey::kConsoleRecordedNotNeeded, "不要 (台形の歪みなし)",
     "not needed (no keystone to model)"},
};

constexpr bool InKeyOrder() {
  if (std::size(kTexts) != std::size_t(TextKey::kCount)) return false;
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    if (kTexts[i].key != TextKey(i)) return false;
  }
  return true;
}
static_assert(InKeyOrder(), "one entry per key, in the keys' order");

}  // namespace

const char* TextIn(TextKey key, Language language) {
  const Entry& entry = kTexts[std::size_t(key)];
  return language == Language::kJapanese ? entry.japanese : entry.english;
}

}  // namespace rectiq::platform
