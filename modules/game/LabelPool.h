// The process-wide cache of texts rendered by system fonts: one label (an image of
// the rendered text) per font name, size, colours, outline, style and text, kept
// within a budget of image memory. Past the budget the labels added longest ago go
// first, however recently they were drawn. The pool empties when the last system
// font that uses it goes. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
class Image;
}  // namespace gr

namespace game {

class LabelPool {
public:
    // Bytes of label image memory the pool keeps at most.
    static constexpr uint64_t BUDGET = 5242880;

    // One rendered text: the image less a border of padding texels on every side.
    class Label : public lang::Object {
    public:
        // Takes a reference to image.
        Label(gr::Image* image, int padding);
        ~Label() override;

        // Copies a whole bitmap of the image's size and format into the image; size
        // is the caller's byte count, not consulted.
        void upload(const void* pixels, size_t size);
        // The text's texels into (x, y, width x scaleX, height x scaleY), through the
        // context's 2D drawing state.
        void draw(gr::Context* context, int x, int y, float scaleX, float scaleY);

        gr::Image* getImage() const { return image_.ptr(); }
        int getWidth() const { return width_; }
        int getHeight() const { return height_; }
        int getPadding() const { return padding_; }
        // The image's memory as its format counts it.
        uint64_t getBytes() const;

    private:
        lang::Ptr<gr::Image> image_;
        int width_;
        int height_;
        int padding_;
    };

    // Everything that decides a label's pixels; colours as 0xAARRGGBB.
    struct Key {
        std::string fontName;
        int32_t size = 0;
        int32_t colorARGB = 0;
        int32_t strokeWidth = 0;
        int32_t strokeColorARGB = 0;
        std::string text;
        int32_t style = 0;

        bool operator==(const Key& o) const;
        // The 64-bit hash of every field, each string with its length, so that no
        // two different keys are equal by construction of the byte stream.
        uint64_t hash() const;
    };

    static LabelPool& getInstance();

    // The label stored under key, or null; does not change the eviction order.
    Label* find(const Key& key) const;
    // Stores label under key (not already stored), evicting the oldest labels
    // until it fits. A label larger than the whole budget is not stored.
    void add(const Key& key, Label* label);

    void acquire() { ++users_; }
    // The last user's release empties the pool.
    void release();

    uint64_t getTotalBytes() const { return totalBytes_; }
    size_t getLabelCount() const { return order_.size(); }
    uint32_t getUsers() const { return users_; }

private:
    struct Stored {
        Key key;
        uint64_t hash;
        lang::Ptr<Label> label;
    };
    using Order = std::list<Stored>;

    void clear();
    void evictOldest();

    uint64_t totalBytes_ = 0;
    // Newest first; the index finds an entry by hash, the full key decides.
    Order order_;
    std::map<uint64_t, std::vector<Order::iterator>> index_;
    uint32_t users_ = 0;
};

}  // namespace game
