// Loadable components: names while loading, loading flags on failure, streams and files.

#include "vxSyntAnalStyles.h"

#include "ComponentReader.h"
#include "ScriptedPrompts.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A style set that runs a probe from inside its own load (at its first read error).
class TProbingStyles : public TSyntStyles {
public:
    using TSyntStyles::TSyntStyles;
    std::function<void()> Probe;

    void HandleReadError(const QString &, bool &Handled) override
    {
        if (Probe)
            Probe();
        Handled = true;
    }
};

const QByteArray kOneBadValue = "object Set1: TSyntStyles\n"
                                "  Bogus = 1\n"
                                "end\n";

} // namespace

TEST(LoadableComponent, NamesGivenWhileSomeComponentLoads)
{
    TComponent owner;
    auto *x = new TComponent(&owner);
    x->SetName(QStringLiteral("X"));
    auto *taken = new TComponent(&owner);
    taken->SetName(QStringLiteral("SyntStyles1"));

    struct Case {
        const char *Initial; // the component's name before
        const char *Wanted;
        const char *Expected;
    } cases[] = {
        {"", "X", "SyntStyles2"},   // taken in the owner: class name without T, first free number
        {"", "x", "SyntStyles2"},   // component names compare ignoring case
        {"", "Fresh", "Fresh"},
        {"Mine", "Mine", "Mine"},   // its own name is no clash
    };
    for (const Case &c : cases) {
        auto *child = new TSyntStyles(&owner);
        if (*c.Initial)
            child->SetName(QLatin1String(c.Initial));
        TProbingStyles loading;
        QString seen;
        loading.Probe = [&] {
            ASSERT_TRUE(TLoadableComponent::AnyLoading());
            child->SetName(QLatin1String(c.Wanted));
            seen = child->Name();
        };
        loading.LoadFromText(kOneBadValue);
        EXPECT_EQ(seen, c.Expected) << c.Wanted;
        delete child;
    }

    // Outside any load a taken name is an error, as for every component.
    TSyntStyles child(&owner);
    EXPECT_FALSE(TLoadableComponent::AnyLoading());
    EXPECT_THROW(child.SetName(QStringLiteral("X")), EComponentError);
}

TEST(LoadableComponent, KeepsItsOwnNameWhenLoaded)
{
    TSyntStyles set;
    set.SetName(QStringLiteral("UserStyles"));
    set.LoadFromText("object Set1: TSyntStyles\nend\n");
    EXPECT_EQ(set.Name(), "UserStyles");
}

TEST(LoadableComponent, FlagsAreClearedWhateverEndsTheLoad)
{
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrNo)};
    platform::TPromptsGuard guard(prompts);
    struct Case {
        QByteArray Text;
        const char *What;
    } cases[] = {
        {"object Set1: TSyntStyles\n  Styles = <\n", "syntax error"},
        {kOneBadValue, "error the user did not skip"},
        {"object Set1: TSyntStyles\nend\n", "success"},
    };
    for (const Case &c : cases) {
        TSyntStyles set;
        try {
            set.LoadFromText(c.Text);
        } catch (const Exception &) {
        }
        EXPECT_FALSE(set.Loading()) << c.What;
        EXPECT_FALSE(TLoadableComponent::AnyLoading()) << c.What;
    }
}

TEST(LoadableComponent, StreamsAndFiles)
{
    TSyntStyles set;
    set.SetName(QStringLiteral("Set1"));
    set.Styles()->Add()->SetBgColor(clRed);

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    set.SaveToStream(buffer);
    EXPECT_FALSE(set.Saving());
    EXPECT_EQ(buffer.data(), set.SaveToText());

    buffer.seek(0);
    TSyntStyles copy;
    copy.LoadFromStream(buffer);
    ASSERT_EQ(copy.Styles()->Count(), 1);
    EXPECT_EQ(copy.Styles()->GetItems(0)->BgColor(), clRed);

    QTemporaryDir dir;
    EXPECT_THROW(copy.LoadFromFile(dir.filePath(QStringLiteral("missing.vxs"))), EFileError);
    EXPECT_THROW(set.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/x.vxs"))), EFileError);
    EXPECT_EQ(set.FileName(), ""); // a failed save is not remembered
}
