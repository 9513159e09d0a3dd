"""The screen-text check on small sources: what it must catch and what it must let pass."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "texts"))
import check_screen_texts as c  # noqa: E402

KEYS = {"Home_NewStory", "Editor_Yes", "Home_Tip1"}


class ScreenTexts(unittest.TestCase):
    def findings(self, source):
        return c.check_source("x.cpp", source, KEYS)

    def test_words_written_into_screens_are_found(self):
        cases = [
            'B::Button(card, "OK", "OK", pos, size);',
            'ui::Build::Text(root, "Label", "New story", 36, ink, pos, box);',
            'B::InputField(box, "Name", "Type a name", pos, size, 60);',
            't->text = "Hello";',
            't->text = "<b>Hello</b>";',
            'Label(s.home, "Title", "storystage", 90, pos, box);',
            'Say(B::Button(card, "Yes", "", pos, size), icon, "Home_Missing");',
            'Btn(card, "Quit", face, "Editor_Yes", "Quit", pos, size);',
            'Words(t, "new_story", "\u0642\u0635\u0629");',
        ]
        for src in cases:
            with self.subTest(src=src):
                self.assertTrue(self.findings(src), src)

    def test_keys_names_numbers_and_resources_pass(self):
        cases = [
            'Say(B::Button(card, "OK", "", pos, size), icon, "Home_NewStory");',
            'Label(page, "Tip", "Home_Tip" + std::to_string(i + 1), 50, pos, box);',
            'Btn(card, "Button_Accept", face, "Editor_Yes", pos, size);',
            'ui::Build::Text(cd, "Digits", "3", 200, white, pos, box);',
            'Popup(ctx, "SaveToDevicePopup", "Home_NewStory", card, size, false, "download_popup");',
            'QuestionPopup(root, "AddScenePopup", {"Editor_Yes"}, &card);',
            'digits->text = "";  // Label("x", "y", "Not a key")',
            't->text = "<link=" + id + "><color=#1d5fd1><b>" + words + "</b></color></link>";',
        ]
        for src in cases:
            with self.subTest(src=src):
                self.assertEqual(self.findings(src), [], src)


if __name__ == "__main__":
    unittest.main()
