#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "board/CellManager.h"
#include "board/PawnController.h"
#include "board/PawnFigure.h"
#include "hud/AwaySeatNotices.h"
#include "hud/ErrorPanelController.h"
#include "hud/MatchKeyboard.h"
#include "hud/WatchBanner.h"
#include "hud/PlayerInfoUIController.h"
#include "hud/WonUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "scenes/BoardGeometry.h"
#include "scenes/Art.h"
#include "scenes/BoardSceneParts.h"
#include "scenes/Catalogues.h"
#include "scenes/OrientationLayout.h"
#include "scenes/SceneBuilders.h"
#include "scenes/Sounds.h"
#include "scenes/Ui.h"
#include "state/AppConstants.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "state/botdetails.h"
#include "turn/AvailableDiceOptionProperty.h"
#include "turn/MovesPopUpManager.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace::scenes {

using namespace engine;
namespace geo = board;

namespace {

// Shared by the clickable pawn node and the figure inside it, so the area that takes clicks
// matches the picture that is seen.
constexpr Vec2 kPawnSize{96, 120};

// The cells of the board: one per track cell, home-column cell and home cell.
struct Cells {
    // The slots start as null pointers and BuildCells fills them; the cells themselves are
    // components on children of the board, and this struct only points at them.
    std::array<CellManager*, geo::kTrackCells> track{};
    std::array<std::array<CellManager*, geo::kHomeColumn>, geo::kSeats> column{};
    std::array<CellManager*, geo::kSeats> home{};

    // Turns the steps of geo::Path into cell pointers, in walking order. Track cells are shared,
    // so pawns of different seats whose paths cross there hold the same CellManager, while the
    // home column and the home cell are taken from this seat's own entries. Call it only after
    // BuildCells, or the path is filled with null pointers.
    std::vector<CellManager*> PathOf(int seat) const {
        std::vector<CellManager*> path;
        path.reserve(geo::kPathLength);
        for (auto step : geo::Path(seat)) {
            switch (step.kind) {
                case geo::PathStep::Kind::Track: path.push_back(track[step.index]); break;
                case geo::PathStep::Kind::HomeColumn: path.push_back(column[seat][step.index]); break;
                case geo::PathStep::Kind::Home: path.push_back(home[seat]); break;
            }
        }
        return path;
    }
};

CellManager* MakeCell(Object* board, const std::string& name, Vec2 pos, bool isProtected) {
    Object* o = ui::Node(board, name, pos, {geo::kCell, geo::kCell});
    auto* cell = o->AddComponent<CellManager>();
    cell->isProtectedPlace = isProtected;
    return cell;
}

Cells BuildCells(Object* board) {
    Cells cells;
    const auto& track = geo::Track();
    for (int t = 0; t < geo::kTrackCells; ++t)
        cells.track[t] = MakeCell(board, "Cell " + std::to_string(t), geo::CellCenter(track[t]),
                                  geo::IsProtectedTrackIndex(t));
    // Column and home cells are never marked as protected. PathOf gives them only to the seat they
    // belong to, so no other seat's path leads over them.
    for (int seat = 0; seat < geo::kSeats; ++seat) {
        auto column = geo::HomeColumn(seat);
        for (int i = 0; i < geo::kHomeColumn; ++i)
            cells.column[seat][i] = MakeCell(board, "Home column " + std::to_string(seat) + "." + std::to_string(i),
                                             geo::CellCenter(column[i]), false);
        cells.home[seat] = MakeCell(board, "Home " + std::to_string(seat), geo::HomeCell(seat), false);
    }
    return cells;
}

// The pop-up of die buttons above a pawn.
MovesPopUpManager* BuildMovesPopUp(Object* pawnObject, PawnController* pawn) {
    // A child of the pawn, so it goes wherever the pawn goes, 150 units above its centre.
    Image* bg = ui::Panel(pawnObject, "MovesPopUp", {0, 150}, {260, 120}, ui::Style::panel, 24);
    Object* popUp = bg->gameObject();
    auto* manager = popUp->AddComponent<MovesPopUpManager>();
    manager->_pawnController = pawn;
    for (int i = 0; i < 2; ++i) {
        // The two options stand at x = -60 and x = 60. At 96 wide they span -108 to -12 and 12 to
        // 108, which leaves a gap of 24 and fits the panel's 260.
        Object* o = ui::Node(popUp, "Option " + std::to_string(i), {-60.0f + 120.0f * i, 0}, {96, 96});
        o->AddComponent<Image>();
        o->AddComponent<Button>();
        manager->availableDiceOptionProperties.push_back(o->AddComponent<AvailableDiceOptionProperty>());
        o->SetActive(false);
    }
    popUp->SetActive(false);
    return manager;
}

// What is seen of a pawn: its figure, the ring that pulses while it may be
// picked and the key that picks it.
Image* BuildFigure(Object* pawnObject, int seat, const SpriteRef& sprite, const SpriteRef& ringSprite) {
    Image* figure = ui::Picture(pawnObject, "Figure", sprite, {0, 0}, kPawnSize);
    // Without art the figure falls back to a plain shape in the seat's colour, with its corners
    // rounded by half the width, 48. With art the tint is white, which leaves the sprite's own
    // colours alone.
    figure->color = sprite ? Color::White() : art::SeatColour(seat);
    figure->cornerRadius = sprite ? 0 : kPawnSize.x / 2;
    // Dark, so that it shows on the cream track and on every colour alike.
    Image* ring = ui::Picture(figure->gameObject(), "Ring", ringSprite, {0, -12}, {124, 124});
    ring->color = ui::Style::background;
    // Without ring art a half-transparent disc stands in: 62 is half of the 124 the picture
    // measures.
    if (!ring->sprite) ring->color.a = 0.5f, ring->cornerRadius = 62;
    ring->gameObject()->SetActive(false);
    Image* badge = ui::Panel(figure->gameObject(), "Key", {44, 52}, {52, 52}, ui::Style::background, 26);
    // The badge lies over a corner of the pawn and must not catch the clicks meant for it.
    badge->raycastTarget = false;
    Text* key = ui::Label(badge->gameObject(), "Text", "", {0, 0}, {52, 52}, 38, ui::Style::text);
    key->bold = true;
    badge->gameObject()->SetActive(false);
    // The ring and the badge are children of the figure, so whatever moves or hides the figure
    // takes them along. PawnFigure gets the objects to switch on and off, and the text to write
    // the key into.
    auto* look = pawnObject->AddComponent<PawnFigure>();
    look->figure = figure->gameObject();
    look->ring = ring->gameObject();
    look->keyBadge = badge->gameObject();
    look->keyText = key;
    return figure;
}

std::array<std::vector<PawnController*>, geo::kSeats> BuildPawns(Object* board, const Cells& cells) {
    // Indexed by seat, then by pawn. BuildBoardScene hands pawns[position] to the controller of
    // the same index, so the seat numbers of the paths, the colours and the controllers have to
    // stay in step.
    std::array<std::vector<PawnController*>, geo::kSeats> pawns;
    const SpriteRef ring = art::TimerRing();  // looked up once for the sixteen pawns
    for (int seat = 0; seat < geo::kSeats; ++seat) {
        auto spots = geo::BaseSpots(seat);
        auto sprite = art::Pawn(seat);
        const std::vector<CellManager*> path = cells.PathOf(seat);  // the same for the seat's four pawns
        for (int i = 0; i < 4; ++i) {
            Object* o = ui::Node(board, "Pawn " + std::to_string(seat) + "." + std::to_string(i), spots[i], kPawnSize);
            // The pawn's own picture takes the clicks; its figure shows it.
            auto* image = o->AddComponent<Image>();
            image->color = Color(1, 1, 1, 0);
            auto* button = o->AddComponent<Button>();
            button->interactable = false;
            auto* pawn = o->AddComponent<PawnController>();
            pawn->path = path;
            // Hover and press tint the figure; a pawn that cannot be picked keeps its colours.
            button->targetGraphic = BuildFigure(o, seat, sprite, ring);
            button->disabledColor = Color::White();
            // The pop-up and the pawn point at each other: the pawn gets its manager here, and
            // BuildMovesPopUp has already given the manager its pawn.
            pawn->_movesPopUpManager = BuildMovesPopUp(o, pawn);
            pawns[seat].push_back(pawn);
        }
    }
    return pawns;
}

void SetClips(OfflineGameplay* game) {
    game->pawnClickedClip = Sound(SoundId::PawnClick);
    game->pawnKickedOutClip = Sound(SoundId::PawnKicked);
    game->dicePressedClip = Sound(SoundId::DiceRoll);
    game->inBetweenMovementClip = Sound(SoundId::PawnStep);
    game->reachedHomeClip = Sound(SoundId::ReachedHome);
    game->myTurnClip = Sound(SoundId::MyTurn);
    game->opponentTurnClip = Sound(SoundId::OpponentTurn);
    game->timerTickClip = Sound(SoundId::TimerTick);
    game->celebrationClip = Sound(SoundId::Celebration);
}

// A board scene opened with no seat list (straight from the command line, or
// a picture of the scene): this player against three computer players.
void EnsureSeatList(TempGameManager* temp) {
    // A list that was handed over wins: mode, player count and room state are then left as they
    // are.
    if (!temp->playersInfo.empty()) return;
    CustomLogger::ShowLog("No seat list was handed over; seating this player against the computer");
    temp->selectedGameMode = SelectedGameMode::Offline;
    engine::room::RoomClient::Instance().SetOfflineMode(true);
    const std::string& me = GameManager::Instance().MyPlayFabId;
    temp->numberOfPlayers = 4;
    temp->numberOfPlayersEnum = NumberOfPlayers::FourPlayers;
    // This player takes index 0 and the computer players 1 to 3, so the list has the four entries
    // announced by numberOfPlayers and its enum. Change the three together.
    temp->playersInfo.emplace_back(0, false, GameManager::Instance().MyName, me);
    for (int k = 1; k <= 3; ++k) {
        // The same string serves as name and as id, for example "_Bot1", which keeps the three
        // computer players distinct.
        std::string id = "_Bot" + std::to_string(k);
        temp->playersInfo.emplace_back(k, true, id, id);
    }
}

// On a wide screen the board stands on the left, a little smaller so that it
// keeps a margin, and the bar, the panels and the keys' hint on the right;
// the panels keep the board's corners: top-left, top-right, bottom-left,
// bottom-right. What shows over the board stays over it.
void LayOutWide(Object* canvas, Object* boardObject, const boardscene::Overlays& overlays) {
    auto* layout = canvas->AddComponent<OrientationLayout>();
    const Vec2 board{-430, 0};
    layout->Add(boardObject, board, 1000.0f / geo::kBoardSize);
    for (Object* overBoard : {overlays.homebox, overlays.skipbox, canvas->Find("WinPanel"), canvas->Find("Toasts")})
        if (overBoard) layout->Add(overBoard, board);
    if (Object* bar = canvas->Find("TopBar")) layout->Add(bar, {515, 470}, 0.8f);
    if (Object* watching = canvas->Find("WatchBanner")) layout->Add(watching, {515, -490}, 0.85f);
    if (Object* hint = canvas->Find("Hint")) layout->Add(hint, {515, -490}, 0.85f);
    if (Object* chat = canvas->Find("ChatRow")) layout->Add(chat, {515, -420}, 0.82f);
    // The rules keep their card whole on the lower canvas.
    if (Object* help = overlays.help ? overlays.help->Find("Card") : nullptr)
        layout->Add(help, {0, 0}, std::min(1.0f, 1040 / help->rect().sizeDelta.y));
    const Vec2 panels[geo::kSeats] = {{293, -190}, {293, 230}, {737, 230}, {737, -190}};
    for (int position = 0; position < geo::kSeats; ++position)
        if (Object* panel = canvas->Find("Panel " + std::to_string(position)))
            layout->Add(panel, panels[position], 0.82f);
}

void BuildBoardScene(Engine& engine, bool terminate) {
    // Opened without the start scene, the hand-over record must still exist;
    // its Awake, the first of the scene, makes it the instance.
    auto* temp = TempGameManager::instance ? TempGameManager::instance
                                           : engine.CreateObject("TempGameManager")->AddComponent<TempGameManager>();
    EnsureSeatList(temp);

    Object* canvas = ui::FullScreen(nullptr, "Canvas");
    ui::Panel(canvas, "Background", {0, 0}, {0, 0}, ui::Style::background, 0)->gameObject()->rect().Stretch();

    auto* botsObject = engine.CreateObject("BotDetails", canvas);
    auto* bots = botsObject->AddComponent<botdetails>();
    bots->name = BotNames();
    bots->profilepic = AvatarPictures();

    Object* boardObject = ui::Node(canvas, "Board", {0, 0}, {geo::kBoardSize, geo::kBoardSize});
    auto* boardImage = boardObject->AddComponent<Image>();
    boardImage->sprite = art::Board();
    boardImage->color = boardImage->sprite ? Color::White() : Color::Hex(0xf1f1e6);
    boardImage->raycastTarget = false;
    Cells cells = BuildCells(boardObject);
    auto pawns = BuildPawns(boardObject, cells);

    Object* gameObject = engine.CreateObject("OfflineGameplay", canvas);
    auto* game = gameObject->AddComponent<OfflineGameplay>();
    gameObject->AddComponent<AwaySeatNotices>();
    SetClips(game);

    boardscene::Overlays overlays = boardscene::BuildOverlays(canvas, game, terminate);
    game->waitingForPlayersPanel = overlays.waiting;
    game->loader = overlays.loader;
    game->homebox = overlays.homebox;
    game->skipbox = overlays.skipbox;
    game->wonUI = overlays.won;
    game->prizeTable = overlays.prizes;
    overlays.won->prizeTable = overlays.prizes;
    game->errorPanelController = overlays.error;
    game->pauseButton = overlays.pauseButton;

    const boardscene::PanelArt panelArt = boardscene::LoadPanelArt();
    for (int position = 0; position < geo::kSeats; ++position) {
        PlayerInfoUIController* panel = boardscene::BuildPanel(canvas, position, bots, panelArt);
        Object* seatObject = engine.CreateObject("Seat " + std::to_string(position), canvas);
        seatObject->AddComponent<AudioSource>();
        auto* seat = seatObject->AddComponent<OfflinePlayerController>();
        seat->playerInfoUIController = panel;
        seat->pawns = pawns[position];
        seat->diceSprites = boardscene::DieFaces();
        seat->starDice = panelArt.idleDie;
        seat->diceMoveTemplate = overlays.diceTemplate;
        game->OfflinePlayerControllers.push_back(seat);
    }

    boardscene::BuildChat(canvas, canvas->Find("Hint"));

    // Watching without a seat: said under the top bar, with the way out.
    // Over the keys' hint, which a watcher has no use for.
    Object* watching = ui::Panel(canvas, "WatchBanner", {0, -905}, {1000, 92}, ui::Style::panel, 20)->gameObject();
    ui::Label(watching, "Text", "You are watching this match", {-130, 0}, {700, 70}, 38, ui::Style::accent,
              Text::Align::Left)
        ->bold = true;
    ui::TextButton(watching, "MenuButton", "Menu", {370, 0}, {200, 72}, [game] { game->menu(); },
                   ui::Style::panelLight, 34);
    watching->SetActive(false);
    gameObject->AddComponent<WatchBanner>()->banner = watching;

    Object* toasts = ui::Node(canvas, "Toasts", {0, 0}, {geo::kBoardSize, geo::kBoardSize});
    game->toast = boardscene::BuildNotice(toasts, {0, 0}, {820, 120}, 44);

    // The screens that cover the board come last, so they draw on top.
    for (Object* top : std::initializer_list<Object*>{overlays.skipbox, overlays.homebox, overlays.won ? overlays.won->gameObject() : nullptr,
                        overlays.pausePanel, overlays.help, overlays.leaveChoice,
                        overlays.error ? overlays.error->gameObject() : nullptr,
                        overlays.waiting, overlays.loader, overlays.connection})
        if (top) top->SetAsLastSibling();

    auto* keys = gameObject->AddComponent<MatchKeyboard>();
    keys->leaveChoice = overlays.leaveChoice;
    keys->pausePanel = overlays.pausePanel;
    keys->helpPanel = overlays.help;
    keys->endButtons = {overlays.errorClose, overlays.wonMenu};

    LayOutWide(canvas, boardObject, overlays);
}

}  // namespace

void BuildOfflinePlayScene(Engine& engine) { BuildBoardScene(engine, false); }

void BuildTerminateModeScene(Engine& engine) { BuildBoardScene(engine, true); }

}  // namespace crossrace::scenes
