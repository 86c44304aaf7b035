/*
 * Keeps rendered labels in a list, newest first, beside a map from key hash to list positions. A
 * lookup hashes the key and then compares full keys within the bucket, so a hash collision costs
 * time but cannot return the wrong text. Adding evicts from the tail until the new label fits;
 * list, index and byte total must change together or the budget drifts.
 */
#include <game/LabelPool.h>

#include <algorithm>

#include <gr/Context.h>
#include <gr/Image.h>

namespace game {

namespace {

uint64_t mix(uint64_t h, uint64_t v) { return h * 33u + v; }

uint64_t mixText(uint64_t h, const std::string& text) {
    h = mix(h, text.size());
    for (unsigned char c : text) h = mix(h, c);
    return h;
}

// Sign-extends, so -1 enters the hash as 64 one bits.
uint64_t widened(int32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(v)); }

}  // namespace

LabelPool::Label::Label(gr::Image* image, int padding)
    : image_(image), width_(image->getWidth() - 2 * padding), height_(image->getHeight() - 2 * padding),
      padding_(padding) {}

LabelPool::Label::~Label() = default;

uint64_t LabelPool::Label::getBytes() const {
    return image_->getFormat().getMemoryUsage(image_->getWidth(), image_->getHeight());
}

void LabelPool::Label::upload(const void* pixels, size_t) {
    const img::SurfaceFormat format = image_->getFormat();
    // The row stride is the memory of a one-texel-high image, so the source rows must be tightly
    // packed.
    image_->upload(0, 0, pixels, format.getMemoryUsage(image_->getWidth(), 1), 0, image_->getWidth(),
                   image_->getHeight(), format);
}

void LabelPool::Label::draw(gr::Context*, int x, int y, float scaleX, float scaleY) {
    image_->draw(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width_) * scaleX,
                 static_cast<float>(height_) * scaleY, padding_, padding_, width_, height_, nullptr, nullptr);
}

bool LabelPool::Key::operator==(const Key& o) const {
    return size == o.size && colorARGB == o.colorARGB && strokeWidth == o.strokeWidth &&
           strokeColorARGB == o.strokeColorARGB && style == o.style && fontName == o.fontName && text == o.text;
}

uint64_t LabelPool::Key::hash() const {
    uint64_t h = 5381;
    h = mixText(h, fontName);
    h = mixText(h, text);
    for (int32_t v : {size, colorARGB, strokeWidth, strokeColorARGB, style}) h = mix(h, widened(v));
    return h;
}

LabelPool& LabelPool::getInstance() {
    static LabelPool pool;
    return pool;
}

LabelPool::Label* LabelPool::find(const Key& key) const {
    auto bucket = index_.find(key.hash());
    if (bucket == index_.end()) return nullptr;
    for (const Order::iterator& it : bucket->second)
        if (it->key == key) return it->label.ptr();
    return nullptr;
}

void LabelPool::evictOldest() {
    // Needs a non-empty list, which add tests first. The index position goes before the list node,
    // since it would dangle afterwards.
    const Order::iterator oldest = std::prev(order_.end());
    totalBytes_ -= oldest->label->getBytes();
    auto bucket = index_.find(oldest->hash);
    std::vector<Order::iterator>& list = bucket->second;
    list.erase(std::find(list.begin(), list.end(), oldest));
    if (list.empty()) index_.erase(bucket);
    order_.erase(oldest);
}

// With 5,000,000 bytes held, a label of 300,000 would make 5,300,000, above 5,242,880, so the
// oldest goes first.
void LabelPool::add(const Key& key, Label* label) {
    const lang::Ptr<Label> keep = label;
    const uint64_t bytes = label->getBytes();
    // Such a label would empty the pool and still not fit: its caller draws it uncached.
    if (bytes > BUDGET) return;
    while (!order_.empty() && totalBytes_ + bytes > BUDGET) evictOldest();
    const uint64_t h = key.hash();
    // List iterators survive insertion and removal of other nodes, which lets the index store
    // them.
    order_.push_front(Stored{key, h, keep});
    index_[h].push_back(order_.begin());
    totalBytes_ += bytes;
}

void LabelPool::clear() {
    index_.clear();
    order_.clear();
    totalBytes_ = 0;
}

void LabelPool::release() {
    // The test for zero keeps the unsigned count from wrapping.
    if (users_ > 0 && --users_ == 0) clear();
}

}  // namespace game
