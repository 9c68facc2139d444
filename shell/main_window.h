// The main window: the job buttons and the two frames that hold them.
//
// Built from "UserInterface.ui" in the working directory. Each job button
// starts a job run (job_run.h) with the real job function of its kind. After
// rate feeding, which clicks into another program's window, the window is
// raised and activated again.
#pragma once

#include <QMainWindow>

class QFrame;

namespace ratedesk {

class Window : public QMainWindow {
 public:
  // Builds the window hidden, both frames hidden. Throws Failure when the
  // form file is missing or incomplete.
  Window();

  // Builds and shows the main window and runs the application's event loop
  // until the window closes.
  static void execute();

 private:
  void initUI();
  void updateHint();
  void Bhome_click();
  void Bshow();
  void Bxcel_click();
  void Bxcel_oocl();
  void Bexcel_hsud();
  void notify_click();
  void cargoWise();
  void Bmin_click();
  void Bclose_click();

  QFrame* m_frame2 = nullptr;
  QFrame* m_excelFrame = nullptr;
  bool val = true;  // the Home flag: the next Home press shows frame_2
};

}  // namespace ratedesk
