#pragma once

#include "ZelSettingsOptionModel.hpp"
#include "zel/platform/ui/CollectionViewCell.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>

namespace zel {

/// A tag of the settings list: the option's name, then 6 points on a white line as high as the
/// tag. The option in force is white, the others light grey; a pressed tag is half transparent.
class ZelPlayerSettingsOptionCollectionViewCell : public platform::ui::CollectionViewCell {
public:
    static std::shared_ptr<ZelPlayerSettingsOptionCollectionViewCell>
    create(const platform::ui::Rect& frame = {});

    const std::shared_ptr<ZelSettingsOptionModel>& option() const { return option_; }
    void setOption(std::shared_ptr<ZelSettingsOptionModel> option);

    const std::shared_ptr<platform::ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::ui::View>& separatorView() const { return separatorView_; }

    void setHighlighted(bool highlighted) override;
    std::string typeName() const override { return "ZelPlayerSettingsOptionCollectionViewCell"; }

protected:
    friend class platform::ui::View;
    explicit ZelPlayerSettingsOptionCollectionViewCell(const platform::ui::Rect& frame);

private:
    void setUp();
    void setupLayoutConstraint();

    std::shared_ptr<ZelSettingsOptionModel> option_;
    std::shared_ptr<platform::ui::Label> nameLabel_;
    std::shared_ptr<platform::ui::View> separatorView_;
};

} // namespace zel
