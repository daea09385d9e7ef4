#include "platform/sdl/TreeRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace engine::sdl {

namespace {
bool Usable(const Component& c) {
    return !c.IsDestroyed() && c.enabled();
}

// The caret blinks on the frame clock, so a picture of a frame is repeatable.
constexpr double kBlinkPeriod = 1.06;
}  // namespace

TreeRenderer::TreeRenderer(SDL_Renderer* renderer)
    : painter_(renderer), textures_(renderer), texts_(renderer) {}

TreeRenderer::~TreeRenderer() = default;

void TreeRenderer::Draw(Engine& engine) {
    Prepare(engine);
    Render();
}

std::uint64_t TreeRenderer::Prepare(Engine& engine) {
    SDL_Renderer* r = painter_.renderer();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    Vec2 canvasSize = engine.canvasSize();
    box_ = Letterbox::Fit(w, h, canvasSize);
    painter_.BeginFrame(w);
    list_.Clear();
    list_.Mix(static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint32_t>(h));

    nodes_.clear();
    tints_.clear();
    hidden_.clear();
    fields_.clear();
    Frame root{canvasSize,
               {0.5f, 0.5f},
               {canvasSize.x / 2, canvasSize.y / 2},
               {1, 1},
               Transform::Of(box_)};
    for (auto& o : engine.roots()) Layout(*o, root);

    list_.ClipTo(nullptr);
    SDL_Rect canvas{static_cast<int>(box_.offsetX), static_cast<int>(box_.offsetY),
                    static_cast<int>(std::lround(canvasSize.x * box_.scale)),
                    static_cast<int>(std::lround(canvasSize.y * box_.scale))};
    std::size_t first = FirstVisible();
    if (first == 0) {
        list_.ClearOutput(background);
    } else {
        // Only the bars show beside the picture that covers the canvas.
        Color bg{background.r, background.g, background.b, 1};
        const Transform pixels;
        list_.Fill(pixels, {0, 0, float(canvas.x), float(h)}, bg);
        list_.Fill(pixels, {float(canvas.x + canvas.w), 0, float(w - canvas.x - canvas.w), float(h)}, bg);
        list_.Fill(pixels, {0, 0, float(w), float(canvas.y)}, bg);
        list_.Fill(pixels, {0, float(canvas.y + canvas.h), float(w), float(h - canvas.y - canvas.h)}, bg);
        --first;
    }
    if (w > 0 && h > 0) {
        // Nothing draws into the bars.
        list_.ClipTo(&canvas);
        double now = engine.time();
        for (std::size_t i = first; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            for (auto& c : n.object->components()) {
                if (!Usable(*c)) continue;
                if (auto* image = dynamic_cast<const Image*>(c.get())) {
                    DrawImage(n, *image);
                } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
                    auto it = fields_.find(text);
                    DrawText(n, *text, it == fields_.end() ? nullptr : it->second, now);
                }
            }
        }
        list_.ClipTo(nullptr);
    }
    // A texture may take new pixels under its old handle.
    list_.Mix(textures_.Changes());
    list_.Mix(texts_.Changes());
    textures_.EndFrame();
    texts_.EndFrame();
    return list_.digest();
}

void TreeRenderer::Render() {
    SDL_SetRenderDrawBlendMode(painter_.renderer(), SDL_BLENDMODE_BLEND);
    list_.Replay(painter_);
}

// One past the last node whose picture hides the whole canvas (0: none).
// Nothing before it can show, and the canvas needs no clearing.
std::size_t TreeRenderer::FirstVisible() const {
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        const Node& n = nodes_[i];
        if (!n.t.AxisAligned()) continue;
        CanvasRect r = Normalized(n.rect);
        for (auto& c : n.object->components()) {
            auto* image = dynamic_cast<const Image*>(c.get());
            if (!image || !Usable(*c) || image->sprite || hidden_.count(image)) continue;
            if (image->type == Image::Type::Filled && image->fillAmount() < 1) continue;
            float alpha = image->color.a;
            if (auto it = tints_.find(image); it != tints_.end()) alpha *= it->second.a;
            // Rounded corners must lie outside the canvas.
            float m = image->cornerRadius * std::max(std::fabs(n.scale.x), std::fabs(n.scale.y));
            if (alpha >= 1 && r.left + m <= 0 && r.bottom + m <= 0 && r.left + r.width - m >= box_.canvasWidth &&
                r.bottom + r.height - m >= box_.canvasHeight)
                return i + 1;
        }
    }
    return 0;
}

// The same layout as Object::GetCanvasRect, done once from the top.
void TreeRenderer::Layout(Object& o, const Frame& parent) {
    if (!o.activeSelf() || o.IsDestroyed()) return;
    const RectTransform& rt = o.rect();
    Vec2 local = rt.LocalPosition(parent.size, parent.pivot);
    Vec2 pivotPos{parent.pivotPos.x + local.x * parent.scale.x, parent.pivotPos.y + local.y * parent.scale.y};
    Vec2 scale{parent.scale.x * rt.localScale.x, parent.scale.y * rt.localScale.y};
    Vec2 size = rt.Size(parent.size);
    float w = size.x * scale.x, h = size.y * scale.y;
    CanvasRect rect{pivotPos.x - rt.pivot.x * w, pivotPos.y - rt.pivot.y * h, w, h};
    Transform t = parent.t.Rotated(pivotPos, rt.rotation);
    nodes_.push_back(Node{&o, rect, scale, t});
    NoteWidgets(o);
    Frame mine{size, rt.pivot, pivotPos, scale, t};
    for (int i = 0; i < o.ChildCount(); ++i) Layout(*o.GetChild(i), mine);
}

// Widgets change how other components draw: a button tints its graphic, a
// toggle hides its checkmark while off, a field's label shows the field's
// text, with a caret while it has the focus.
void TreeRenderer::NoteWidgets(Object& o) {
    for (auto& c : o.components()) {
        if (!Usable(*c)) continue;
        if (auto* b = dynamic_cast<const Button*>(c.get())) {
            const Image* target = b->targetGraphic ? b->targetGraphic : o.GetComponent<Image>();
            if (target) tints_[target] = b->StateColor();
        } else if (auto* t = dynamic_cast<const Toggle*>(c.get())) {
            if (t->checkmark && !t->isOn()) hidden_.insert(t->checkmark);
        } else if (auto* f = dynamic_cast<const InputField*>(c.get())) {
            if (f->textComponent) fields_[f->textComponent] = f;
        }
    }
}

namespace {
std::size_t NextChar(const std::string& s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}
}  // namespace

// A field's line wider than the field shows the part that ends at the caret,
// as much of it as fits, and then what follows the caret while there is room.
void TreeRenderer::FitField(std::string& text, std::size_t& caret, float room, int px, bool bold) {
    if (texts_.Width(text, px, bold) <= room) return;
    std::size_t start = 0;
    while (start < caret && texts_.Width(text.substr(start, caret - start), px, bold) > room)
        start = NextChar(text, start);
    text.erase(0, start);
    caret -= start;
    while (text.size() > caret && texts_.Width(text, px, bold) > room) {
        std::size_t last = text.size() - 1;
        while (last > caret && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
        text.erase(last);
    }
}

void TreeRenderer::DrawText(const Node& n, const Text& label, const InputField* field, double now) {
    std::string fieldText;  // a field's own text, or its dots
    const std::string& shown = field ? (fieldText = field->Shown()) : label.text;
    const Transform& t = n.t;
    float sx = std::fabs(n.scale.x), sy = std::fabs(n.scale.y);
    float lx = t.ScaleX(), ly = t.ScaleY();
    if (sx <= 0 || sy <= 0 || lx <= 0 || ly <= 0) return;
    float wanted = label.fontSize * sy * ly;  // font size in output pixels
    if (!(wanted >= 0.5f)) return;
    CanvasRect r = Normalized(n.rect);
    if (label.shrinkToFit && !label.wrap && !shown.empty() && shown.find('\n') == std::string::npos) {
        // Text width scales with the font size, so one measurement gives the size that fits.
        int measured = std::clamp(static_cast<int>(std::lround(wanted)), TextCache::kMinPixels, TextCache::kMaxPixels);
        float widthAt = texts_.Width(shown, measured, label.bold) * (wanted / measured) * sx / (sy * lx);
        // A little under the exact share, as hinted glyphs do not scale quite evenly.
        if (widthAt > r.width && widthAt > 0) wanted *= 0.97f * r.width / widthAt;
        if (!(wanted >= 0.5f)) return;
    }
    int px = std::clamp(static_cast<int>(std::lround(wanted)), TextCache::kMinPixels, TextCache::kMaxPixels);
    // Beyond the largest font size the texture is stretched instead.
    float stretch = wanted / px;
    // Canvas units per text pixel, across and up.
    float ux = stretch * sx / (sy * lx), uy = stretch / ly;
    std::size_t caret = field ? std::min(field->ShownCaret(), shown.size()) : 0;
    if (field && !label.wrap && !label.shrinkToFit) FitField(fieldText, caret, r.width / ux, px, label.bold);

    using A = Text::Align;
    A a = label.alignment;
    bool left = a == A::TopLeft || a == A::Left || a == A::BottomLeft;
    bool right = a == A::TopRight || a == A::Right || a == A::BottomRight;
    bool top = a == A::TopLeft || a == A::Top || a == A::TopRight;
    bool bottom = a == A::BottomLeft || a == A::Bottom || a == A::BottomRight;
    auto lineAlign = left    ? TextCache::LineAlign::Left
                     : right ? TextCache::LineAlign::Right
                             : TextCache::LineAlign::Center;

    int wrapWidth = label.wrap ? std::max(1, static_cast<int>(std::floor(r.width / ux))) : 0;
    TextureRef tex = texts_.Get(shown, px, label.bold, ToSdl(label.color), wrapWidth, lineAlign);
    float bw = tex ? tex.width * ux : 0;
    float bh = (tex ? tex.height : texts_.LineHeight(px, label.bold)) * uy;
    float x = left ? r.left : right ? r.left + r.width - bw : r.left + (r.width - bw) / 2;
    float y = top ? r.bottom + r.height - bh : bottom ? r.bottom : r.bottom + (r.height - bh) / 2;
    if (tex) list_.Picture(t, {x, y, bw, bh}, tex, {0, 0, float(tex.width), float(tex.height)}, Color::White());

    if (!field || !field->isFocused() || std::fmod(now, kBlinkPeriod) >= kBlinkPeriod / 2) return;
    // Fields hold one line; with more, the caret goes on the last one.
    std::size_t lastBreak = shown.rfind('\n');
    std::size_t lineStart = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    std::string before = caret > lineStart ? shown.substr(lineStart, caret - lineStart) : std::string();
    float lw = texts_.Width(shown.substr(lineStart), px, label.bold) * ux;
    float lineX = left ? r.left : right ? r.left + r.width - lw : r.left + (r.width - lw) / 2;
    float caretX = lineX + texts_.Width(before, px, label.bold) * ux;
    float lineH = texts_.LineHeight(px, label.bold) * uy;
    float caretW = std::max(2.0f / lx, px / 14.0f * ux);
    list_.Fill(t, {caretX, y, caretW, lineH}, label.color);
}

}  // namespace engine::sdl
