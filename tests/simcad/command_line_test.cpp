// The command line behind SendCommand: the lines the tool types, the user's scripted answers and
// the busy period while the user works.
#include "simcad/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "simcad/application.h"
#include "simcad/autolisp_reader.h"
#include "simcad/typed_input.h"
#include "tests/support/temp_folder.h"

namespace simcad {
namespace {

using rectiq::engine::Raster;

// The path as an AutoLISP string's contents: backslashes and quotes escaped.
std::string LispEscaped(const std::string& path) {
  // Each backslash or quote gets a backslash in front and is then copied itself, so a\b"c becomes
  // a\\b\"c.
  std::string escaped;
  for (const char c : path) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Esc and Ctrl+C cancel wherever they come, and what was typed of the input they interrupt goes.
TEST(SplitTypedLineTest, CancelsAreInputsOfTheirOwn) {
  struct Case {
    std::string line;
    std::vector<std::string> inputs;  // "^" for a cancel
    // What follows the last completed input, which no return or space has entered yet.
    std::string notEntered;
  };
  // A space ends an input just as a return does, so ZOOM W gives two. In the load line the cancel
  // drops the open list, and the quote that follows then opens a new string. The return falls
  // inside that string, so the rest is never entered. The last literal is split because the B of
  // BMPOUT would otherwise be read as another hex digit of the escape.
  const Case cases[] = {
      {"\x1B\x1BZOOM W\r", {"^", "^", "ZOOM", "W"}, ""},
      {"\x03\x03imgSize\r", {"^", "^", "imgSize"}, ""},
      {"ZO\x1BZOOM\r", {"^", "ZOOM"}, ""},
      {"(load \"a\x1B\")(princ)\r", {"^"}, "\")(princ)\r"},
      {"ZOOM\r\x1B", {"ZOOM", "^"}, ""},
      {"\x1B"
       "BMPOUT",
       {"^"},
       "BMPOUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string notEntered;
    std::vector<std::string> inputs;
    for (const TypedInput& input : SplitTypedLine(c.line, notEntered)) {
      // A cancel carries no text to compare, so it is shown as the caret that the cases use.
      inputs.push_back(input.kind == TypedInput::Kind::kCancel ? "^" : input.text);
    }
    EXPECT_EQ(inputs, c.inputs);
    EXPECT_EQ(notEntered, c.notEntered);
  }
}

// imgSize's sizes as rtos writes them: the drawing's four places, no trailing zeros.
TEST(DistanceTextTest, RoundsToTheDrawingsPrecision) {
  // Rounding comes before the zeros are trimmed, so 0.99996 becomes 1.0000 and then 1. A tiny
  // negative value must give 0 without a minus sign. The null text marks the value whose digits
  // are not spelled out.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {200, "200"},
      {150.9933774834437, "150.9934"},
      {2.5, "2.5"},
      {0.99996, "1"},
      {0.00004, "0"},
      {-0.00004, "0"},
      {-12.34567, "-12.3457"},
      {1e20, "100000000000000000000"},
      {1e300, nullptr},
  };
  for (const auto& c : cases) {
    const std::string text = DistanceText(c.value);
    if (c.text) {
      EXPECT_EQ(text, c.text) << c.value;
    } else {
      // 1e300 is a 1 with 300 digits after it. Only the length is checked, because the nearest
      // double is not exactly that power of ten.
      EXPECT_EQ(text.size(), 301u) << text;  // every digit, none after the point
    }
  }
}

TEST(AutoLispReaderTest, StringsReadBackAsAutoLispReadsThem) {
  struct Case {
    const char* literal;  // as typed, quotes included
    std::string value;
  };
  // An octal escape takes at most three digits, so \1011 is \101, the letter A, followed by a
  // plain 1, while \60 stops at the next backslash and gives 0. The last row needs its own raw
  // string delimiter, because its text contains a parenthesis followed by a quote, which would end
  // a plain one.
  const Case cases[] = {
      {R"("C:\\photos\\a.png")", "C:\\photos\\a.png"},
      {R"("say \"cheese\"")", "say \"cheese\""},
      {R"("a\nb\rc\td\e")", "a\nb\rc\td\x1B"},
      {R"("\101\60\1011")", "A0A1"},  // one to three octal digits
      {R"("\q\\")", "q\\"},           // any other character stands for itself
      {R"x("(not a list)")x", "(not a list)"},
  };
  for (const Case& c : cases) {
    const auto expressions = lisp::ReadExpressions(c.literal);
    // Fatal on purpose: the checks below index the first expression.
    ASSERT_EQ(expressions.size(), 1u) << c.literal;
    EXPECT_EQ(expressions[0].kind, lisp::Expression::Kind::kString) << c.literal;
    EXPECT_EQ(expressions[0].text, c.value) << c.literal;
  }
  // Two expressions on one line, the first with five items. Symbols match in either letter case,
  // whether the typed name or the name asked for is in capitals, and 1 stays an integer while 0.5
  // is a real.
  const auto call = lisp::ReadExpressions("(vl-cmdf \"-IMAGE\" PAUSE 1 0.5)(princ)");
  ASSERT_EQ(call.size(), 2u);
  ASSERT_EQ(call[0].items.size(), 5u);
  EXPECT_TRUE(call[0].items[0].IsSymbol("VL-CMDF"));
  EXPECT_TRUE(call[0].items[2].IsSymbol("pause"));
  EXPECT_EQ(call[0].items[3].kind, lisp::Expression::Kind::kInteger);
  EXPECT_EQ(call[0].items[4].number, 0.5);
  // A missing parenthesis and a missing quote are both errors. In the second line the open string
  // swallows the closing parenthesis.
  EXPECT_THROW(lisp::ReadExpressions("(load \"x\""), lisp::ReadError);
  EXPECT_THROW(lisp::ReadExpressions("(princ \"x)"), lisp::ReadError);
}

TEST(AutoLispReaderTest, DeepNestingIsAReadErrorNotAStackOverflow) {
  // Builds balanced lists inside each other: depth 2 gives (()).
  const auto nested = [](int depth) { return std::string(depth, '(') + std::string(depth, ')'); };
  // 1000 levels is the deepest nesting accepted, and 1001 the first refused. 50000 shows that far
  // deeper input ends in the same error.
  EXPECT_EQ(lisp::ReadExpressions(nested(1000)).size(), 1u);
  for (int depth : {1001, 50000}) {
    try {
      lisp::ReadExpressions(nested(depth));
      ADD_FAILURE() << depth << " levels read";
    } catch (const lisp::ReadError& e) {
      // The text is compared too, so that a ReadError for some other reason does not pass.
      EXPECT_STREQ(e.what(), "; error: lists nested too deeply on input");
    }
  }
}

// Sends lines through the automation call and looks at the results from inside, in the command
// history, the drawing and the view. The members depend on each other in the order declared: the
// document comes from the application and the command line reference from the document.
class CommandLineTest : public ::testing::Test {
 protected:
  std::shared_ptr<Application> app_ = Application::Create("BricscadApp.AcadApplication");
  std::shared_ptr<Document> document_ = app_->ActiveDocument();
  CommandLine& commands_ = document_->GetCommandLine();
  rectiq::platform::TempFolder folder_;

  // Goes through Call, not straight to the command line, so the journal sees each line and a
  // failure would reach the test as an exception.
  void Send(const std::string& line) { document_->Call("SendCommand", {Variant(line)}); }
  // Asking is not free of effects: each question uses up one busy poll, and the one that finds the
  // count used up lets the waiting command finish.
  bool Quiescent() { return app_->Call("GetAcadState").AsDispatch()->Get("IsQuiescent").AsBool(); }
  // Needs at least one line in the history. After another Send it gives that newer line's record.
  const CommandRecord& Last() { return commands_.History().back(); }
  std::string WritePicture(const std::string& name, int width, int height) {
    const std::string path = folder_.File(name);
    Raster picture(width, height);
    picture.SetPixel(0, 0, 10, 20, 30);
    rectiq::platform::SaveCorrectedPng(picture, path);
    return path;
  }
  // Collects the images afresh from the drawing at each call and skips entities of other kinds.
  // The images are shared, so they stay valid after the drawing changes.
  std::vector<std::shared_ptr<RasterImage>> Images() {
    std::vector<std::shared_ptr<RasterImage>> images;
    for (const auto& entity : document_->GetDrawing().Entities()) {
      if (auto image = std::dynamic_pointer_cast<RasterImage>(entity)) images.push_back(image);
    }
    return images;
  }
};

TEST_F(CommandLineTest, AttachLinesInBothFormsWaitForTheUserThenAttach) {
  // A file name with a backslash, quotes and a space, which the line carries escaped. Windows
  // allows neither in a file name, but its paths bring backslashes of their own.
#ifdef _WIN32
  const std::string path = WritePicture("odd name.png", 40, 30);
#else
  const std::string path = WritePicture("odd\\name \"q\".png", 40, 30);
#endif
  // Two ways to the same prompts: the attach command itself, or -IMAGE with its A option as a
  // further string.
  const std::string forms[] = {"(vl-cmdf \"-IMAGEATTACH\" \"", "(vl-cmdf \"-IMAGE\" \"A\" \""};
  for (const std::string& prefix : forms) {
    SCOPED_TRACE(prefix);
    // Both forms attach to the same drawing, so counts are compared with the number before.
    const std::size_t imagesBefore = Images().size();
    // Each attach uses up one scripted point, so every round supplies its own.
    commands_.Script().insertionPoints.push_back(Point{12.5, -3, 0});
    commands_.Script().attachBusyPolls = 3;
    // PAUSE stands where the insertion point is asked for. The 1 and 0 after it are scale and
    // rotation.
    Send(prefix + LispEscaped(path) + "\" PAUSE 1 0)(princ)\r");

    // The user picks the point meanwhile: busy for three questions, then the image is there.
    EXPECT_EQ(Last().status, CommandStatus::kBusy);
    EXPECT_EQ(Images().size(), imagesBefore);
    EXPECT_FALSE(Quiescent());
    EXPECT_FALSE(Quiescent());
    EXPECT_FALSE(Quiescent());
    EXPECT_EQ(Images().size(), imagesBefore);
    EXPECT_TRUE(Quiescent());
    EXPECT_EQ(Last().status, CommandStatus::kDone) << Last().message;

    ASSERT_EQ(Images().size(), imagesBefore + 1);
    const auto image = Images().back();
    EXPECT_EQ(image->Get("ImageFile"), Variant(path));
    EXPECT_EQ(image->Origin(), (Point{12.5, -3, 0}));
    EXPECT_EQ(image->Get("Width"), Variant(40.0));
    EXPECT_EQ(image->Get("Height"), Variant(30.0));
    // Scale 1 without resolution information: a drawing unit per pixel.
    EXPECT_EQ(image->Get("ImageWidth"), Variant(40.0));
    EXPECT_EQ(image->Get("ImageHeight"), Variant(30.0));
    EXPECT_EQ(image->Rotation(), 0.0);
  }
}

TEST_F(CommandLineTest, LinesTypedWhileACommandWaitsRunAfterIt) {
  const std::string path = WritePicture("photo.png", 8, 6);
  commands_.Script().insertionPoints.push_back(Point{0, 0, 0});
  // One busy answer is enough to keep the attach open while the next line arrives.
  commands_.Script().attachBusyPolls = 1;
  Send("(vl-cmdf \"-IMAGEATTACH\" \"" + LispEscaped(path) + "\" PAUSE 1 0)(princ)\r");
  // Opposite corners of a window from (0,0) to (8,6), so the view's centre moves to (4,3) once
  // this has run.
  Send("ZOOM W\r0.000,6.000\r8.000,0.000\r");
  EXPECT_EQ(commands_.History()[1].status, CommandStatus::kQueued);
  // Without this check the last one would prove nothing, as the view could have been there from
  // the start.
  EXPECT_NE(document_->GetView().center, (Point{4, 3, 0}));
  EXPECT_FALSE(Quiescent());
  // This one question ends the attach and runs the queued zoom with it, so both records are done
  // afterwards.
  EXPECT_TRUE(Quiescent());
  EXPECT_EQ(commands_.History()[0].status, CommandStatus::kDone);
  EXPECT_EQ(commands_.History()[1].status, CommandStatus::kDone);
  EXPECT_EQ(document_->GetView().center, (Point{4, 3, 0}));
}

TEST_F(CommandLineTest, AttachWithoutAPickOrAFileAttachesNothing) {
  Send("(vl-cmdf \"-IMAGEATTACH\" \"" + LispEscaped(WritePicture("photo.png", 8, 6)) +
       "\" PAUSE 1 0)(princ)\r");
  EXPECT_EQ(Last().status, CommandStatus::kCancelled);  // nobody picked a point
  // No point is scripted here either, yet the line fails and is not cancelled: the missing file is
  // noticed before the point is asked for.
  Send("(vl-cmdf \"-IMAGEATTACH\" \"" + LispEscaped(folder_.File("missing.png")) +
       "\" PAUSE 1 0)(princ)\r");
  EXPECT_EQ(Last().status, CommandStatus::kFailed);
  EXPECT_TRUE(Images().empty());
  // Neither a cancelled nor a failed attach may leave the application busy.
  EXPECT_TRUE(Quiescent());
}

TEST_F(CommandLineTest, LoadThenImgSizeScalesThePickedImageToItsRealWidth) {
  // 640 by 480 pixels shown one drawing unit per pixel. A width of 200 must therefore give a
  // height of 200 * 480 / 640 = 150.
  const auto image =
      document_->GetDrawing().AddRasterImage({"photo.png", {10, 20, 0}, 640, 480, 640, 480, 0});
  const std::string lisp = folder_.File("imageSize.lsp");
  // The definition must be found despite capitals, extra spaces and another expression before it.
  rectiq::platform::WriteBytes(lisp, "(vl-load-com)\n(DEFUN  c:ImgSize (/ ent)\n  (princ))\n");
  commands_.Script().imageSizeAnswers.push_back(ImageSizeAnswer{image, 200});
  commands_.Script().imageSizeBusyPolls = 2;

  // The tool types both lines at once, without waiting in between.
  Send("(load \"" + LispEscaped(lisp) + "\")(princ)\r");
  Send("imgSize\r");
  // Loading finishes at once, and only imgSize then waits for its two busy polls.
  EXPECT_EQ(commands_.History()[0].status, CommandStatus::kDone) << commands_.History()[0].message;
  EXPECT_FALSE(Quiescent());
  EXPECT_FALSE(Quiescent());
  // The size may not change before the user's part is over.
  EXPECT_EQ(image->ImageWidth(), 640);
  EXPECT_TRUE(Quiescent());
  EXPECT_EQ(Last().status, CommandStatus::kDone);
  EXPECT_DOUBLE_EQ(image->ImageWidth(), 200);
  EXPECT_DOUBLE_EQ(image->ImageHeight(), 150);
  // The image is scaled about its insertion point, which stays put, and its pixel count is not
  // touched.
  EXPECT_EQ(image->Origin(), (Point{10, 20, 0}));
  EXPECT_EQ(image->PixelWidth(), 640);
  EXPECT_NE(Last().message.find("Image width: 200, height: 150"), std::string::npos)
      << Last().message;
}

// A person at the drawing window answers where the script has nothing: a click, typed text or
// Esc, and the caller sees the same outcomes as with scripted answers.
TEST_F(CommandLineTest, APersonAnswersTheAttachPromptWhenTheScriptHasNoPoint) {
  const std::string path = WritePicture("photo.png", 8, 6);
  const std::string line =
      "(vl-cmdf \"-IMAGEATTACH\" \"" + LispEscaped(path) + "\" PAUSE 2 90)(princ)\r";
  // A click that hits no entity.
  const auto point = [](double x, double y) {
    return PersonAnswer{PersonAnswer::Kind::kPoint, {x, y, 0}, nullptr, ""};
  };
  // Text as typed at the prompt, where the empty text stands for Enter alone.
  const auto typed = [](const char* text) {
    return PersonAnswer{PersonAnswer::Kind::kText, {}, nullptr, text};
  };
  struct Case {
    const char* name;
    std::vector<PersonAnswer> answers;
    CommandStatus status;
    // Empty when the case must attach nothing.
    std::optional<Point> attachedAt;
  };
  // 1;2 is no point, so the prompt stays open for the second answer, 4,5, whose missing third
  // coordinate becomes 0. A default PersonAnswer is Esc.
  const Case cases[] = {
      {"a click", {point(12.5, -3)}, CommandStatus::kDone, Point{12.5, -3, 0}},
      {"typed, after a typo", {typed("1;2"), typed("4,5")}, CommandStatus::kDone, Point{4, 5, 0}},
      {"Enter takes the default", {typed("")}, CommandStatus::kDone, Point{0, 0, 0}},
      {"Esc", {PersonAnswer{}}, CommandStatus::kCancelled, std::nullopt},
  };
  // With a person present an unscripted prompt stays open. Without one the command would be
  // cancelled, as the end of this test shows.
  commands_.SetPersonPresent(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t imagesBefore = Images().size();
    Send(line);
    Send("ZOOM W\r0,6\r8,0\r");  // typed ahead: runs once the attach has ended
    for (const PersonAnswer& answer : c.answers) {
      ASSERT_NE(commands_.CurrentPrompt(), nullptr);
      EXPECT_EQ(commands_.CurrentPrompt()->kind, Prompt::Kind::kPoint);
      EXPECT_FALSE(Quiescent());
      // The newest line is the zoom, which must wait for as long as the attach prompt is open.
      EXPECT_EQ(commands_.History().back().status, CommandStatus::kQueued);
      commands_.Answer(answer);
    }
    EXPECT_EQ(commands_.CurrentPrompt(), nullptr);
    EXPECT_TRUE(Quiescent());
    // The zoom line was sent last, so the attach is the record before it.
    const CommandRecord& attach = commands_.History()[commands_.History().size() - 2];
    EXPECT_EQ(attach.status, c.status) << attach.message;
    // The zoom runs even when Esc has cancelled the attach: a cancel answers the open prompt and
    // does not drop the lines queued behind it.
    EXPECT_EQ(Last().status, CommandStatus::kDone);
    ASSERT_EQ(Images().size(), imagesBefore + (c.attachedAt ? 1 : 0));
    if (!c.attachedAt) continue;
    EXPECT_EQ(Images().back()->Origin(), *c.attachedAt);
    // 8 pixels at the line's scale of 2 make 16 units, and its rotation of 90 degrees is stored in
    // radians.
    EXPECT_EQ(Images().back()->ImageWidth(), 16);  // the line's scale and rotation
    EXPECT_DOUBLE_EQ(Images().back()->Rotation(), std::numbers::pi / 2);
  }
  // Two lines are sent per case, so index 2 is the attach of the second case, the one with the
  // typo.
  EXPECT_NE(commands_.History()[2].message.find("Invalid point."), std::string::npos);

  // Scripted answers come first; without a person, nobody answers.
  commands_.Script().insertionPoints.push_back(Point{7, 7, 0});
  Send(line);
  EXPECT_EQ(commands_.CurrentPrompt(), nullptr);
  EXPECT_EQ(Images().back()->Origin(), (Point{7, 7, 0}));
  commands_.SetPersonPresent(false);
  Send(line);
  EXPECT_EQ(Last().status, CommandStatus::kCancelled);
}

TEST_F(CommandLineTest, APersonPicksTheImageAndGivesItsRealWidthToImgSize) {
  const auto image =
      document_->GetDrawing().AddRasterImage({"photo.png", {10, 20, 0}, 640, 480, 640, 480, 0});
  // Something to click on that is not an image.
  const auto polyline = document_->GetDrawing().AddLightweightPolyline({{0, 0}, {5, 5}});
  // Marks imgSize as defined, so that no .lsp file has to be written and loaded.
  commands_.SetImageSizeLoaded(true);
  commands_.SetPersonPresent(true);
  // The entity is what lies under the click, null for empty space. The coordinates matter only
  // when a distance is measured.
  const auto click = [](std::shared_ptr<Entity> on, double x = 0, double y = 0) {
    return PersonAnswer{PersonAnswer::Kind::kPoint, {x, y, 0}, std::move(on), ""};
  };
  const auto typed = [](const char* text) {
    return PersonAnswer{PersonAnswer::Kind::kText, {}, nullptr, text};
  };
  struct Case {
    const char* name;
    std::vector<PersonAnswer> answers;
    // May be shorter than the answers or empty. Prompts past its end are only required to exist.
    std::vector<Prompt::Kind> prompts;  // before each answer
    CommandStatus status;
    double width;  // afterwards
  };
  // The cases share one image, so their order matters: the width goes from 640 to 320, then to 5,
  // and the last three must leave it there. The measured width comes from (1,1) and (4,5), which
  // are 3 and 4 apart along the axes, so 5 in a straight line. A wrong pick or a typo repeats the
  // same prompt.
  const Case cases[] = {
      {"misses, then the image, a typo, the width",
       {click(nullptr), click(polyline), click(image), typed("wide"), typed("320")},
       {Prompt::Kind::kImage, Prompt::Kind::kImage, Prompt::Kind::kImage, Prompt::Kind::kDistance,
        Prompt::Kind::kDistance},
       CommandStatus::kDone,
       320},
      {"width measured between two points",
       {click(image), click(nullptr, 1, 1), click(nullptr, 4, 5)},
       {Prompt::Kind::kImage, Prompt::Kind::kDistance, Prompt::Kind::kDistance},
       CommandStatus::kDone,
       5},
      {"Enter keeps the size", {click(image), typed("")}, {}, CommandStatus::kDone, 5},
      {"Esc", {click(image), PersonAnswer{}}, {}, CommandStatus::kCancelled, 5},
      {"Enter instead of an image", {typed("")}, {}, CommandStatus::kDone, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send("imgSize\r");
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      ASSERT_NE(commands_.CurrentPrompt(), nullptr) << i;
      if (i < c.prompts.size()) {
        EXPECT_EQ(commands_.CurrentPrompt()->kind, c.prompts[i]) << i;
      }
      // An open prompt keeps the application busy however often it is asked.
      EXPECT_FALSE(Quiescent());
      commands_.Answer(c.answers[i]);
    }
    EXPECT_EQ(commands_.CurrentPrompt(), nullptr);
    EXPECT_EQ(Last().status, c.status) << Last().message;
    EXPECT_DOUBLE_EQ(image->ImageWidth(), c.width);
    // 480 / 640 = 0.75: the proportions survive each change of width.
    EXPECT_DOUBLE_EQ(image->ImageHeight(), c.width * 0.75);
    EXPECT_EQ(image->Origin(), (Point{10, 20, 0}));
  }
  // Only the first case's transcript is searched, as it went through each kind of wrong answer.
  // Every prompt, complaint and typed answer of one command ends up in that one message.
  const std::string& first = commands_.History()[0].message;
  for (const char* shown : {"Nothing found there", "That is not a raster image.",
                            "Current width: 640", "Requires a positive number.",
                            "Real width (type it or pick two points): 320", "Image width: 320"}) {
    EXPECT_NE(first.find(shown), std::string::npos) << shown << " not in\n" << first;
  }
}

TEST_F(CommandLineTest, FailuresShowOnTheCommandLineOnly) {
  // Defines a command with a longer name and a plain function without the c: prefix. Neither is
  // the command imgSize, so loading this file must not make it available.
  const std::string noCommand = folder_.File("other.lsp");
  rectiq::platform::WriteBytes(noCommand, "(defun c:imgSizeX () (princ))\n(defun imgSize () 1)\n");
  struct Case {
    std::string line;
    CommandStatus status;
    std::string messageStart;
  };
  // The order matters: imgSize is tried before and after the two failing loads and must be unknown
  // both times. Decimal commas turn a corner into four numbers, which is no point. A zoom window
  // whose corners coincide has no area. A ZOOM that runs out of input for its second corner is
  // cancelled, even if the corner was typed but lacks its return. A line without any return is not
  // entered at all.
  const Case cases[] = {
      {"imgSize\r", CommandStatus::kUnknownCommand, "Unknown command \"IMGSIZE\""},
      {"(load \"" + LispEscaped(folder_.File("missing.lsp")) + "\")(princ)\r",
       CommandStatus::kFailed, "; error: LOAD failed"},
      {"(load \"" + LispEscaped(noCommand) + "\")(princ)\r", CommandStatus::kFailed, "; error:"},
      {"imgSize\r", CommandStatus::kUnknownCommand, "Unknown command"},
      {"FROB\r", CommandStatus::kUnknownCommand, "Unknown command \"FROB\""},
      {"(frob 1)\r", CommandStatus::kFailed, "; error: no function definition: FROB"},
      {"ZOOM W\r24,000,168,000\r232,000,24,000\r", CommandStatus::kFailed, "Invalid point."},
      {"ZOOM W\r5,5\r5,5\r", CommandStatus::kFailed, "Invalid window"},
      {"ZOOM W\r1,2\r", CommandStatus::kCancelled, "*Cancel*"},
      {"ZOOM W\r1,2\r3,4", CommandStatus::kCancelled, "*Cancel*"},
      {"ZOOM", CommandStatus::kNotEntered, "Not entered"},
      {"(frob 1)(princ)", CommandStatus::kNotEntered, "Not entered"},
  };
  // Kept to show that none of the refused zooms moved the view.
  const View view = document_->GetView();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_NO_THROW(Send(c.line));
    EXPECT_EQ(Last().line, c.line);
    EXPECT_EQ(Last().status, c.status) << ToString(Last().status);
    // Only the start is compared, since a message may go on with further details.
    EXPECT_EQ(Last().message.substr(0, c.messageStart.size()), c.messageStart) << Last().message;
  }
  EXPECT_EQ(document_->GetView(), view);
  EXPECT_FALSE(commands_.ImageSizeLoaded());
  // One journal entry per line and no error in any of them: the caller of SendCommand cannot tell
  // these lines from successful ones.
  EXPECT_EQ(app_->GetJournal().Count("Document.SendCommand"), int(std::size(cases)));
  for (const JournalEntry& entry : app_->GetJournal().Entries()) EXPECT_EQ(entry.error, 0);
}

// A localized version knows its commands and options by their local names and by the global
// forms: the English names typed plainly fail there, the global forms work in every language.
TEST_F(CommandLineTest, GlobalNamesWorkInEveryLanguageLocalOnesInTheirOwn) {
  const std::string picture = LispEscaped(WritePicture("photo.png", 8, 6));
  const std::string bitmap = folder_.File("view.bmp");
  // The command is inserted as it stands, quotes included, so it can be one string or a command
  // and its option as two.
  const auto attach = [&](const std::string& command) {
    return "(vl-cmdf " + command + " \"" + picture + "\" PAUSE 1 0)(princ)\r";
  };
  using S = CommandStatus;
  struct Case {
    std::string line;
    CommandStatus english, german;
    const char* germanMessage;  // how the German command line refuses it
  };
  // An underscore marks one name only. After _.-IMAGE a German version still reads a plain A as a
  // local option and refuses it, while _Attach or Zuordnen is accepted. ZOOM has the same name in
  // both languages but not the same window option, W in English and F in German, so there the
  // option alone decides.
  const Case cases[] = {
      {attach("\"-IMAGE\" \"A\""), S::kDone, S::kUnknownCommand, "Unbekannter Befehl \"-IMAGE\""},
      {attach("\"-IMAGEATTACH\""), S::kDone, S::kUnknownCommand, "Unbekannter Befehl"},
      {attach("\"_.-IMAGE\" \"_Attach\""), S::kDone, S::kDone, ""},
      {attach("\"_-image\" \"_a\""), S::kDone, S::kDone, ""},
      {attach("\"_.-IMAGEATTACH\""), S::kDone, S::kDone, ""},
      {attach("\"-BILD\" \"Z\""), S::kUnknownCommand, S::kDone, ""},
      {attach("\".-bildzuordnen\""), S::kUnknownCommand, S::kDone, ""},
      {attach("\"_.-IMAGE\" \"A\""), S::kDone, S::kFailed, "Ungültiges Optionsschlüsselwort."},
      {attach("\"_.-IMAGE\" \"Zuordnen\""), S::kFailed, S::kDone, ""},
      {"ZOOM W\r0,6\r8,0\r", S::kDone, S::kFailed, "Ungültiges Optionsschlüsselwort."},
      {"_.ZOOM _W\r0,6\r8,0\r", S::kDone, S::kDone, ""},
      {"_.ZOOM _Window\r0,6\r8,0\r", S::kDone, S::kDone, ""},
      {"ZOOM F\r0,6\r8,0\r", S::kFailed, S::kDone, ""},
      {"BMPOUT\r\"" + bitmap + "\"\r\r", S::kDone, S::kUnknownCommand, "Unbekannter Befehl"},
      {"_.BMPOUT\r\"" + bitmap + "\"\r\r", S::kDone, S::kDone, ""},
      {"BMPAUS\r\"" + bitmap + "\"\r\r", S::kUnknownCommand, S::kDone, ""},
      // Defined in AutoLISP: one name in every language.
      {"imgSize\r", S::kDone, S::kDone, ""},
  };
  for (const CommandLanguage language : {CommandLanguage::kEnglish, CommandLanguage::kGerman}) {
    // The ProgID settles everything but the language, which is replaced before the application is
    // created from the result.
    Personality personality = Personality::ForProgID("AutoCAD.Application");
    personality.language = language;
    const auto app = Application::Create("AutoCAD.Application", personality);
    Document& document = *app->ActiveDocument();
    CommandLine& commands = document.GetCommandLine();
    const auto image = document.GetDrawing().AddRasterImage({"a.png", {}, 64, 48, 64, 48, 0});
    commands.SetImageSizeLoaded(true);
    // With file dialogs off, BMPOUT takes the file name from the line and does not open a dialog.
    document.Call("SetVariable", {Variant("FILEDIA"), Variant(0)});
    for (const Case& c : cases) {
      const bool german = language == CommandLanguage::kGerman;
      SCOPED_TRACE((german ? "German: " : "English: ") + c.line);
      // Assigned, not appended: a refused line leaves its answers unused, and they must not be
      // left for the next case.
      commands.Script().insertionPoints = {Point{1, 2, 0}};
      commands.Script().imageSizeAnswers = {ImageSizeAnswer{image, 32}};
      // A known view before each line, so that a size still at 100 proves that no zoom took place.
      document.SetView({{0, 0, 0}, 100, 40, 30});
      const std::size_t entitiesBefore = document.GetDrawing().Entities().size();
      document.Call("SendCommand", {Variant(c.line)});
      const CommandRecord& record = commands.History().back();
      const CommandStatus expected = german ? c.german : c.english;
      EXPECT_EQ(record.status, expected) << record.message;
      if (expected != S::kDone) {
        // Refused on the command line only: nothing attached, zoomed or scaled.
        EXPECT_EQ(document.GetDrawing().Entities().size(), entitiesBefore);
        EXPECT_EQ(document.GetView().size, 100);
        EXPECT_EQ(image->ImageWidth(), 64);
        if (german) {
          // A search that may only match at position 0, so this tests how the message starts.
          EXPECT_EQ(record.message.rfind(c.germanMessage, 0), 0u) << record.message;
        }
      }
      // Undoes a successful imgSize for the next case: from 32 the factor is 2, and an untouched
      // image gets a factor of 1.
      image->ScaleAbout(image->Origin(), 64 / image->ImageWidth());
    }
  }
}

// A command the user left waiting takes typed text as its input: the tool's command never runs
// unless the line cancels it first. A cancel with nothing to cancel changes nothing.
TEST_F(CommandLineTest, ACommandLeftWaitingTakesTheLineUnlessItIsCancelledFirst) {
  const std::string picture = LispEscaped(WritePicture("photo.png", 8, 6));
  const std::string lisp = folder_.File("imageSize.lsp");
  rectiq::platform::WriteBytes(lisp, "(defun c:imgSize () (princ))\n");
  const std::string bitmap = folder_.File("view.bmp");
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // as the tool types them, without the cancels
  };
  const Case cases[] = {
      {"attach", {"(vl-cmdf \"_.-IMAGE\" \"_Attach\" \"" + picture + "\" PAUSE 1 0)(princ)\r"}},
      {"real size", {"(load \"" + LispEscaped(lisp) + "\")(princ)\r", "imgSize\r"}},
      {"zoom", {"_.ZOOM _W\r0.000,6.000\r8.000,0.000\r"}},
      {"export", {"_.BMPOUT\r\"" + bitmap + "\"\r\r"}},
  };
  // What the user left at the command line, and which cancel keys the tool types in front of each
  // of its lines.
  struct Situation {
    const char* name;
    bool lineWaiting;
    const char* cancel;
  };
  const Situation situations[] = {
      {"LINE waiting, no cancel", true, ""},           {"LINE waiting, Esc Esc", true, "\x1B\x1B"},
      {"LINE waiting, ^C^C", true, "\x03\x03"},        {"nothing waiting, no cancel", false, ""},
      {"nothing waiting, Esc Esc", false, "\x1B\x1B"},
  };
  for (const Case& c : cases) {
    // Filled by the situation with nothing waiting and no cancel, which must therefore stand
    // before the one it is compared with.
    std::vector<std::string> messagesWithoutCancel;
    for (const Situation& situation : situations) {
      SCOPED_TRACE(std::string(c.name) + ", " + situation.name);
      // A new application for each pairing, so a waiting command or a changed view cannot leak
      // into the next.
      const auto app = Application::Create("AutoCAD.Application");
      Document& document = *app->ActiveDocument();
      CommandLine& commands = document.GetCommandLine();
      const auto image = document.GetDrawing().AddRasterImage({"a.png", {}, 64, 48, 64, 48, 0});
      commands.Script().insertionPoints = {Point{1, 2, 0}};
      commands.Script().imageSizeAnswers = {ImageSizeAnswer{image, 32}};
      document.DefineVariable("FILEDIA", Variant(std::int16_t{0}));
      // The folder outlives the situations, so a file from an earlier one would pass for an export
      // by this one.
      std::filesystem::remove(rectiq::platform::PathFromUtf8(bitmap));
      if (situation.lineWaiting) commands.LeaveCommandWaiting("LINE");
      // With LINE waiting its record already stands at index 0, and the tool's lines start after
      // it.
      const std::size_t firstLine = commands.History().size();
      for (const std::string& line : c.lines) {
        // The cancel goes before every line, not just the first. For the real size case the second
        // one finds nothing left to cancel, which must do no harm.
        document.Call("SendCommand", {Variant(situation.cancel + line)});
      }

      // What the tool's command does, when it runs.
      const bool attached = document.GetDrawing().Entities().size() == 2;
      const bool scaled = image->ImageWidth() == 32;
      const bool zoomed = document.GetView().center == (Point{4, 3, 0});
      const bool exported = std::filesystem::exists(rectiq::platform::PathFromUtf8(bitmap));
      const int done = int(attached) + int(scaled) + int(zoomed) + int(exported);
      // The tool's text is taken as LINE's input only when LINE waits and no cancel is typed.
      const bool swallowed = situation.lineWaiting && !*situation.cancel;
      // Each case has exactly one of the four effects when it runs. A sum of 1 therefore also
      // rules out side effects, and 0 means that the waiting command took everything.
      EXPECT_EQ(done, swallowed ? 0 : 1);
      const CommandRecord& last = commands.History().back();
      if (!swallowed) {
        EXPECT_EQ(last.status, CommandStatus::kDone) << last.message;
      }
      if (situation.lineWaiting) {
        // The user's LINE: still at its prompt (or ended by a return the line brought), or
        // cancelled, as the command history shows.
        const CommandRecord& line = commands.History()[0];
        std::string message;
        for (std::size_t i = firstLine; i < commands.History().size(); ++i) {
          message += commands.History()[i].message + "\n";
        }
        if (swallowed) {
          EXPECT_NE(line.status, CommandStatus::kCancelled);
          EXPECT_NE(message.find("Specify first point:"), std::string::npos) << message;
        } else {
          EXPECT_EQ(line.status, CommandStatus::kCancelled);
          // The cancel must show before anything else the tool's lines bring up, so the joined
          // text has to start with it.
          EXPECT_EQ(message.rfind("Specify first point:\n*Cancel*", 0), 0u) << message;
          EXPECT_EQ(commands.WaitingCommand(), "");
        }
      } else {
        std::vector<std::string> messages;
        for (const CommandRecord& record : commands.History()) messages.push_back(record.message);
        // The first of the two situations is thus compared with itself. The real check is the
        // second, where an idle Esc Esc must leave the same messages.
        if (!*situation.cancel) messagesWithoutCancel = messages;
        EXPECT_EQ(messages, messagesWithoutCancel);
      }
    }
  }
}

// The user's LINE waits at its prompt: the application is busy until it ends, and a person at
// the window answers it there.
TEST_F(CommandLineTest, ACommandLeftWaitingKeepsTheApplicationBusyUntilItEnds) {
  commands_.LeaveCommandWaiting("LINE");
  EXPECT_FALSE(Quiescent());
  ASSERT_NE(commands_.CurrentPrompt(), nullptr);
  EXPECT_EQ(commands_.CurrentPrompt()->text, "Specify first point:");
  commands_.Answer({PersonAnswer::Kind::kPoint, {1, 2, 0}, nullptr, ""});
  // No point, so the same prompt returns and LINE goes on. The first point is kept.
  commands_.Answer({PersonAnswer::Kind::kText, {}, nullptr, "x"});
  commands_.Answer({PersonAnswer::Kind::kText, {}, nullptr, "3,4"});
  EXPECT_EQ(commands_.WaitingCommand(), "LINE");
  EXPECT_FALSE(Quiescent());
  // Enter at the next-point prompt ends LINE normally, as done and not cancelled.
  commands_.Answer({PersonAnswer::Kind::kText, {}, nullptr, ""});
  EXPECT_EQ(commands_.CurrentPrompt(), nullptr);
  EXPECT_TRUE(Quiescent());
  EXPECT_EQ(Last().status, CommandStatus::kDone);
  // The whole dialogue in one message: a clicked point is written with four decimals, typed text
  // just as it was typed.
  EXPECT_EQ(Last().message,
            "Specify first point: 1.0000,2.0000\nSpecify next point: x\nInvalid point.\n"
            "Specify next point: 3,4\nSpecify next point:");
  // Not every command can be left waiting, and one that cannot is refused with an exception.
  EXPECT_THROW(commands_.LeaveCommandWaiting("MOVE"), std::invalid_argument);
}

TEST_F(CommandLineTest, ZoomWindowLineZoomsAsZoomWindowDoes) {
  // A second application makes the same zoom through its ZoomWindow method, and its view is the
  // yardstick for the typed line.
  const auto other = Application::Create("PCAD.Application");
  Variant upperLeft = Variant::Point(24, 168, 0), lowerRight = Variant::Point(232, 24, 0);
  other->Call("ZoomWindow",
              {rectiq::cad::Argument::ByRef(upperLeft), rectiq::cad::Argument::ByRef(lowerRight)});
  Send("ZOOM W\r24.000,168.000\r232.000,24.000\r");
  EXPECT_EQ(Last().status, CommandStatus::kDone);
  EXPECT_EQ(document_->GetView(), other->ActiveDocument()->GetView());
  // The window is 208 wide and 144 high. The view comes out 156 high, 208 * 3 / 4, so the width
  // decides and the view reaches above and below the window.
  EXPECT_EQ(document_->Call("GetVariable", {Variant("VIEWSIZE")}), Variant(156.0));
}

TEST_F(CommandLineTest, BitmapExportWritesTheViewWhenFileDialogsAreOff) {
  // A turned image and a polyline give the picture content, so an empty bitmap could not match.
  document_->GetDrawing().AddRasterImage(
      {WritePicture("photo.png", 8, 6), {0, 0, 0}, 8, 6, 8, 6, 0.3});
  document_->GetDrawing().AddLightweightPolyline({{1, 1}, {7, 1}, {6, 5}, {2, 5}}, true);
  // 101 pixels take 303 bytes, one short of a multiple of four.
  document_->SetView({{4, 3, 0}, 10, 101, 77});  // odd width: padded bitmap rows
  // The space in the folder name is why the path is typed in quotes: at this prompt it must not
  // end the input.
  const std::string path = folder_.File("export dir/rectiq.bmp");
  std::filesystem::create_directories(folder_.Path() / "export dir");

  // With FILEDIA 1 the command opens its dialog and writes nothing.
  Send("_BMPOUT\r\"" + path + "\"\r\r");
  EXPECT_EQ(Last().status, CommandStatus::kDialog);
  EXPECT_FALSE(std::filesystem::exists(rectiq::platform::PathFromUtf8(path)));

  document_->Call("SetVariable", {Variant("FILEDIA"), Variant(0)});
  Send("_BMPOUT\r\"" + path + "\"\r\r");
  EXPECT_EQ(Last().status, CommandStatus::kDone) << Last().message;
  // The file is read back from disk and compared pixel by pixel with a fresh rendering of the same
  // view, which the export must not have changed.
  const Raster written = rectiq::platform::LoadSourceRaster(path);
  EXPECT_EQ(written.Width(), 101);
  EXPECT_EQ(written.Height(), 77);
  EXPECT_EQ(written, document_->RenderView());

  // A command that trips over a broken setting fails on the command line, not in SendCommand.
  document_->DefineVariable("FILEDIA", Variant("on"));
  EXPECT_NO_THROW(Send("_BMPOUT\r\"" + path + "\"\r\r"));
  EXPECT_EQ(Last().status, CommandStatus::kFailed);
}

}  // namespace
}  // namespace simcad
