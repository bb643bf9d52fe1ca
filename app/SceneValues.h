#pragma once
// Every value of the scene that someone may want to tune, in one place: the board's sizes, the
// camera, the palette and the layout of the screens.

#include <array>
#include <string_view>

#include "engine/Color.h"

namespace ovl::scene {

// --- The board (world units) ---
inline constexpr float RING_WIDTH = 4.0f;       // every ring's circleWidth
inline constexpr float ARC_WIDTH = 4.0f;        // the moving arc's and the pieces' own width
inline constexpr float CENTER_RADIUS = 5.0f;    // the centre disc; the outer ring sits at 32 (board::OuterRingRadius)
// Angle stations a turn: half-degree steps, a few pixels apart on the outer ring, so the rings
// read as smooth circles (at 2-degree steps the outline's feathered fringe still showed each
// step). The rings, the arc and the pieces end exactly at their angles (trueEnds), so an arc is
// drawn as wide as it is whatever the steps; quarter-degree steps would do that by themselves,
// at about twice the frame's cost.
inline constexpr int RING_STATIONS = 720;
inline constexpr int CENTER_DISC_ELEMENTS = 48;
// Half the visible height on the layout's own 19:32 shape: 2 * 66.3 * 19/32 = 78.7 units across,
// and the board at scale 1 is 72 across, a margin of about 4% on each side. The camera's fit keeps
// that width on narrower screens (a 9:16 one sees a half-height of 70, a 1080 x 2400 one 66.3 / (0.45 / 0.59375) = 87.48).
inline constexpr float CAMERA_ORTHOGRAPHIC_SIZE = 66.3f;

// --- The palette ---
inline constexpr Color BACKGROUND = Color::Hex(0x0F1226);
inline constexpr std::array<Color, 7> RING_COLORS = {
    Color::Hex(0xFF6B6B),  // coral
    Color::Hex(0xFFA94D),  // tangerine
    Color::Hex(0xFFD43B),  // sunflower
    Color::Hex(0x63E6BE),  // mint
    Color::Hex(0x4DABF7),  // sky
    Color::Hex(0x9775FA),  // violet
    Color::Hex(0xF783AC),  // rose
};
inline constexpr Color ARC_COLOR = Color::Hex(0xFFFFFF);
inline constexpr Color END_COLOR = Color::Hex(0x1C2146);   // rings fade towards it as they move in
inline constexpr Color FADE_COLOR = Color::Hex(0x0F1226);  // a ring slot before it is first enabled
inline constexpr Color TEXT_COLOR = Color::Hex(0xF4F5FB);
inline constexpr Color HINT_COLOR = Color::Hex(0xAEB4D6);
inline constexpr Color BUTTON_TEXT_COLOR = Color::Hex(0x0F1226);

// --- The window ---
inline constexpr int WINDOW_WIDTH = 540;
inline constexpr int WINDOW_HEIGHT = 960;
inline constexpr std::string_view WINDOW_TITLE = "Ovalith";

// --- The screens (reference pixels of a 1080 x 1920 canvas, origin top left) ---
inline constexpr float REFERENCE_WIDTH = 1080.0f;
inline constexpr float REFERENCE_HEIGHT = 1920.0f;
inline constexpr float CENTRE_Y = REFERENCE_HEIGHT * 0.5f;  // the middle, where the board's centre is
inline constexpr float TITLE_Y = 345.0f;
inline constexpr float MENU_BEST_Y = TITLE_Y + 95.0f;  // "BEST 12" just under the title
inline constexpr float TITLE_SIZE = 124.0f;
// The title swings about its vertical axis; seen straight on that is a slow breathing of its width.
// The behaviour's own 5 degrees would narrow it by at most 1 - cos 5° = 0.4 %, two pixels of the
// title's 600 at 1080 x 1920: invisible. So the title keeps 20 degrees, which narrow it by 6 %
// (about 36 pixels) and read as a slow breath.
inline constexpr float TITLE_WIGGLE_DEGREES = 20.0f;
inline constexpr float SCORE_Y = 145.0f;
inline constexpr float SCORE_SIZE = 136.0f;
inline constexpr float PLAY_BUTTON_SIZE = 300.0f;
inline constexpr float ROUND_BUTTON_SIZE = 150.0f;
inline constexpr float ROUND_BUTTON_SPACING = 230.0f;  // between the centres of the bottom row
inline constexpr float HELP_BUTTON_X = -ROUND_BUTTON_SPACING * 1.5f;  // the first of the row's four places
inline constexpr float SOUND_BUTTON_X = ROUND_BUTTON_SPACING * 1.5f;  // the last
inline constexpr float HELP_MARK_SIZE = 84.0f;  // the "?" on the help button
inline constexpr float BOTTOM_ROW_Y = 1800.0f;
inline constexpr float BEST_Y = 1535.0f;
inline constexpr float BEST_SIZE = 92.0f;
inline constexpr float RESTART_HINT_Y = 1650.0f;
inline constexpr float RESTART_HINT_WIDTH = 1000.0f;
inline constexpr float HINT_SIZE = 46.0f;
inline constexpr float TIMER_SIZE = 210.0f;
inline constexpr float TIMER_WIDTH = 400.0f;  // the countdown's digit, inside its ring
inline constexpr float TIMER_HEIGHT = 300.0f;
inline constexpr float CONTINUE_Y = 1560.0f;
inline constexpr float CONTINUE_WIDTH = 560.0f;
inline constexpr float CONTINUE_HEIGHT = 150.0f;
inline constexpr float CONTINUE_TEXT_SIZE = 64.0f;
inline constexpr float CONTINUE_NO_Y = CONTINUE_Y + 140.0f;  // "NO THANKS", under CONTINUE
inline constexpr float CONTINUE_AREA = 760.0f;  // the large continue control over the countdown
inline constexpr float HELP_TITLE_Y = 345.0f;
inline constexpr float HELP_TITLE_SIZE = 88.0f;
inline constexpr float HELP_TEXT_Y = 1610.0f;
inline constexpr float HELP_TEXT_SIZE = 50.0f;
inline constexpr float HELP_TEXT_WIDTH = REFERENCE_WIDTH - 100.0f;
inline constexpr float PRESS_IMAGE_SIZE = 250.0f;

// --- The screens' sizes on every shape (reference pixels; the layout places them) ---
// The outer ring's radius at rest, in world units: the ring's inner radius plus its width.
inline constexpr float BOARD_RADIUS = CENTER_RADIUS + 4.0f * RING_WIDTH + 11.0f + RING_WIDTH;
inline constexpr float PULSE_Z = -2.0f;  // the clean drop's pulse, in front of the arc
inline constexpr float FULL_RING = 360.0f;  // the pulse's and the burst's rings go all the way round
inline constexpr float PULSE_WIDTH = 1.2f;
inline constexpr float BURST_WIDTH = 2.4f;     // a new best's ring, sent out of the board
inline constexpr float BURST_SPREAD = 0.45f;
inline constexpr float BURST_SECONDS = 0.7f;
inline constexpr float BURST_FROM_SCALE = 1.0f;  // it leaves from the outer ring at rest
inline constexpr float TITLE_WIDTH = 640.0f;
inline constexpr float TITLE_HEIGHT = 120.0f;
inline constexpr float LABEL_WIDTH = 600.0f;   // one short line: "SCORE", "BEST 12" on the menu
inline constexpr float LABEL_HEIGHT = 56.0f;
inline constexpr float LABEL_SIZE = 44.0f;
inline constexpr float MENU_BEST_SIZE = 50.0f;
inline constexpr float HERO_WIDTH = 500.0f;   // the game-over score in the board's centre
inline constexpr float HERO_HEIGHT = 240.0f;
inline constexpr float HERO_SIZE = 200.0f;
inline constexpr float HERO_CAPTION_Y = CENTRE_Y - 150.0f;  // "SCORE" or the new best's badge, over the hero
inline constexpr float HERO_BEST_Y = CENTRE_Y + 150.0f;     // "BEST 12", under it
inline constexpr float SCORE_WIDTH = 400.0f;
inline constexpr float SCORE_HEIGHT = 130.0f;
inline constexpr float BEST_WIDTH = 700.0f;
inline constexpr float BEST_HEIGHT = 100.0f;
inline constexpr float BADGE_WIDTH = 300.0f;
inline constexpr float BADGE_HEIGHT = 64.0f;
inline constexpr float BADGE_TEXT_SIZE = 38.0f;
inline constexpr Color BADGE_COLOR = Color::Hex(0xFFD43B);  // sunflower, as the leaderboard's best
inline constexpr float HINT_HEIGHT = 56.0f;
inline constexpr float HINT_WIDTH = 760.0f;
inline constexpr float HELP_LINE_HEIGHT = 70.0f;  // the tutorial's one line
inline constexpr float WIDE_COLUMN = 420.0f;      // a band beside the board that takes a column
inline constexpr float CONTINUE_TITLE_SIZE = 100.0f;
inline constexpr float COUNTDOWN_RING_SIZE = 400.0f;
inline constexpr float NO_BUTTON_WIDTH = 360.0f;
inline constexpr float NO_BUTTON_HEIGHT = 90.0f;
inline constexpr float NO_BUTTON_TEXT_SIZE = 42.0f;

// The leaderboard screen.
inline constexpr Color LEADERBOARD_BACKDROP = Color(0.02f, 0.03f, 0.07f, 0.78f);
inline constexpr Color LEADERBOARD_CARD = Color::Hex(0x1C2146);
inline constexpr Color LEADERBOARD_FIRST = Color::Hex(0xFFD43B);  // the best score, in sunflower
inline constexpr float LEADERBOARD_WIDTH = 920.0f;
inline constexpr float LEADERBOARD_HEIGHT = 1280.0f;
inline constexpr float LEADERBOARD_ROW_WIDTH = 780.0f;
inline constexpr float LEADERBOARD_FIRST_ROW_Y = 335.0f;  // from the card's top
inline constexpr float LEADERBOARD_ROW_STEP = 74.0f;
inline constexpr int LEADERBOARD_ROWS = 10;
inline constexpr float LEADERBOARD_CLOSE_WIDTH = 420.0f;
inline constexpr float LEADERBOARD_CLOSE_HEIGHT = 130.0f;
// --- The prompts and dialogs (same reference pixels) ---
inline constexpr Color DIM_COLOR = Color(0.0f, 0.0f, 0.0f, 0.62f);  // behind every prompt and dialog
inline constexpr Color CARD_COLOR = Color::Hex(0x1C2146);
inline constexpr Color SOFT_BUTTON_COLOR = Color::Hex(0x333A6E);  // the "no" side
inline constexpr float EXIT_BUTTON_X = -440.0f;  // the main menu's leave button, top left
inline constexpr float EXIT_BUTTON_Y = 110.0f;
inline constexpr float EXIT_BUTTON_SIZE = 110.0f;
inline constexpr float CARD_WIDTH = 900.0f;
inline constexpr float CARD_HEIGHT = 620.0f;
inline constexpr float CARD_RADIUS = 0.1f;  // of its height
inline constexpr float CARD_TITLE_Y = -170.0f;  // from the card's centre
inline constexpr float CARD_TITLE_SIZE = 70.0f;
inline constexpr float CARD_TEXT_Y = -20.0f;
inline constexpr float CARD_TEXT_SIZE = 44.0f;
inline constexpr float CARD_BUTTON_Y = 170.0f;
inline constexpr float CARD_BUTTON_X = 200.0f;  // either side of the centre
inline constexpr float CARD_BUTTON_WIDTH = 360.0f;
inline constexpr float CARD_BUTTON_HEIGHT = 130.0f;
inline constexpr float CARD_BUTTON_TEXT_SIZE = 54.0f;

inline constexpr std::string_view LIKE_TITLE_TEXT = "Do you like Ovalith?";
inline constexpr std::string_view LIKE_TEXT = "Tell us how the rings treat you.";
inline constexpr std::string_view RATE_TITLE_TEXT = "Rate us?";
inline constexpr std::string_view RATE_TEXT = "A few stars on the store\nhelp Ovalith a lot.";
inline constexpr std::string_view EXIT_RATE_TITLE_TEXT = "Leaving already?";
inline constexpr std::string_view EXIT_RATE_TEXT = "Would you rate Ovalith\nbefore you go?";
inline constexpr std::string_view EXIT_STORE_TITLE_TEXT = "Thank you!";
inline constexpr std::string_view EXIT_STORE_TEXT = "The store opens and\nthe game closes.";
inline constexpr std::string_view NO_TEXT = "NO";
inline constexpr std::string_view YES_TEXT = "YES";
inline constexpr std::string_view STORE_TEXT = "STORE";
inline constexpr std::string_view QUIT_TEXT = "QUIT";

// --- The texts of the layout ---
inline constexpr std::string_view TITLE_TEXT = "OVALITH";
inline constexpr std::string_view RESTART_TEXT = "Tap anywhere to play again";
inline constexpr std::string_view HELP_TITLE_TEXT = "HOW TO PLAY";
// The tutorial says one short line at a time: the first until the tutorial's first drop, the
// next at each drop, the last one from the third drop on.
inline constexpr std::array<std::string_view, 4> HELP_LINES = {
    "Tap when the white arc meets the gap",
    "What hangs over the edge is cut off",
    "Clean drops let the arc grow back",
    "Tap anywhere to play",
};
inline constexpr std::string_view CONTINUE_TEXT = "CONTINUE";
inline constexpr std::string_view CONTINUE_QUESTION_TEXT = "CONTINUE?";
inline constexpr std::string_view CONTINUE_NO_TEXT = "NO THANKS";
inline constexpr std::string_view SCORE_LABEL_TEXT = "SCORE";
inline constexpr std::string_view NEW_BEST_TEXT = "NEW BEST!";
inline constexpr std::string_view LEADERBOARD_TITLE_TEXT = "LEADERBOARD";
inline constexpr std::string_view LEADERBOARD_SUBTITLE_TEXT = "Best scores on this device";
inline constexpr std::string_view LEADERBOARD_EMPTY_TEXT = "No scores yet.\nFinish a round to get on the board.";
inline constexpr std::string_view LEADERBOARD_CLOSE_TEXT = "CLOSE";
// The online board.
inline constexpr std::string_view BOARD_TAB_TEXTS[] = {"Today", "This week", "All time"};
inline constexpr std::string_view BOARD_NAME_HINT = "Your name";
inline constexpr std::string_view BOARD_SAVE_TEXT = "SAVE";
inline constexpr Color BOARD_REFUSAL_COLOR = Color::Hex(0xFF8A80);  // a soft red: the name was refused
inline constexpr Color BOARD_FIELD_COLOR = Color::Hex(0x0F1226);
inline constexpr int BOARD_SPINNER_STEPS = 12;

}  // namespace ovl::scene
