#pragma once

// Pictures drawn once per program. Each time an icon made of a new pixmap is painted, Qt's pixmap
// cache takes entries under that pixmap's own key (one per mode and size shown) that nothing looks
// up again once the pixmap is gone; a window that draws its pictures anew each time it is built
// leaves more of them at every opening, and the heap grows with use. A picture kept here is drawn
// the first time it is asked for and shared by every window after, so the cache holds it once.
//
// Call on the GUI thread, once the application object exists (a pixmap needs it).
#include <map>
#include <tuple>
#include <utility>

namespace ui
{

// The picture `draw()` makes for `key`, drawn on the first call with that key. Each call site
// keeps its own pictures (a lambda's type is its own), so the key names only what the picture
// depends on there: a kind, a size, a colour. The pictures are kept to the program's end and never
// freed: none is destroyed after the application object it was drawn with.
template <typename Key, typename Draw> const auto& drawnOnce(const Key& key, Draw draw)
{
    using Picture = decltype(draw());
    static auto* const kept = new std::map<Key, Picture>;
    auto it = kept->find(key);
    if (it == kept->end())
        it = kept->emplace(key, draw()).first;
    return it->second;
}

} // namespace ui
