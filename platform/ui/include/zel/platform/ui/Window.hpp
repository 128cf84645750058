#pragma once

#include "zel/platform/ui/View.hpp"

namespace zel::platform::ui {

class ViewController;

/// Window levels of the platform; any double between or beyond is a level too.
struct WindowLevel {
    static constexpr double normal = 0;
    static constexpr double statusBar = 1000;
    static constexpr double alert = 2000;
};

/// A root of the view tree placed on the screen: its frame is in screen points. A new window
/// is hidden until it is made visible.
class Window : public View {
public:
    static std::shared_ptr<Window> create(const Rect& frame);
    /// Over the whole screen.
    static std::shared_ptr<Window> create();

    ~Window() override;

    double windowLevel() const { return level_; }
    void setWindowLevel(double level) {
        level_ = level;
        noteAppearanceChange();
    }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    /// Puts the controller's view over the whole window, following its size.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    /// Shows the window above the others of its level and makes it the key window.
    void makeKeyAndVisible();
    void makeKey();
    void resignKey();
    bool isKeyWindow() const;

    std::string typeName() const override { return "Window"; }

    /// Orders windows of one level; later shown or made windows lie above.
    std::uint64_t orderOnScreen() const { return order_; }
    std::uint64_t creationOrder() const { return created_; }

protected:
    friend class View;
    explicit Window(const Rect& frame);

private:
    double level_ = WindowLevel::normal;
    std::shared_ptr<ViewController> root_;
    std::uint64_t order_ = 0;
    std::uint64_t created_ = 0;
};

using WindowPtr = std::shared_ptr<Window>;

} // namespace zel::platform::ui
