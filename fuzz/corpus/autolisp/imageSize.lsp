;;; imageSize.lsp -- IMGSIZE: give a raster image its real size.
;;;
;;; A photo attached with scale 1 is as many drawing units wide as it has pixels. IMGSIZE asks
;;; for a raster image and for the width the photographed object really has (typed as a number
;;; or measured by picking two points), then scales the image about its insertion point so that
;;; its width measures that. The aspect ratio and the insertion point stay as they are.
;;;
;;; Load with (load "imageSize.lsp") and type IMGSIZE. Written for AutoCAD and the compatible
;;; products (BricsCAD, GstarCAD, ZWCAD): entsel, getdist and the ActiveX members they share.

(vl-load-com)

;; The raster image the user picks, or nil when the user gives up (Enter, Esc).
;; A missed pick (ERRNO 7) or another kind of object asks again.
(defun imgSize:PickImage (/ picked ent done)
  (while (not done)
    (setvar "ERRNO" 0)
    (setq picked (entsel "\nSelect a raster image: "))
    (cond
      ((= (getvar "ERRNO") 7)
       (princ "\nNothing found there, try again."))
      ((null picked)
       (setq done T))
      ((/= (cdr (assoc 0 (entget (car picked)))) "IMAGE")
       (princ "\nThat is not a raster image."))
      (T
       (setq ent (car picked)
             done T))
    )
  )
  ent
)

;; True when the object lies on a locked layer, where it cannot be changed.
(defun imgSize:OnLockedLayer (obj doc)
  (= :vlax-true
     (vla-get-Lock (vla-Item (vla-get-Layers doc) (vla-get-Layer obj)))
  )
)

(defun c:imgSize (/ *error* doc undoOpen ent obj width newWidth origin)
  (setq doc (vla-get-ActiveDocument (vlax-get-acad-object)))

  ;; Esc or a failure: close the undo group so that one Undo takes back what was done, and say
  ;; what went wrong unless the user only cancelled.
  (defun *error* (msg)
    (if undoOpen (vla-EndUndoMark doc))
    (if (and msg
             (not (wcmatch (strcase msg) "*BREAK*,*CANCEL*,*EXIT*")))
      (princ (strcat "\nIMGSIZE: " msg))
    )
    (princ)
  )

  (if (setq ent (imgSize:PickImage))
    (progn
      (setq obj   (vlax-ename->vla-object ent)
            width (vla-get-ImageWidth obj))
      (cond
        ((imgSize:OnLockedLayer obj doc)
         (princ "\nThe image lies on a locked layer."))
        ((not (> width 0.0))
         (princ "\nThe image has no width."))
        (T
         (princ (strcat "\nCurrent width: " (rtos width)))
         ;; Positive numbers only; Enter keeps the image as it is.
         (initget 6)
         (setq newWidth (getdist "\nReal width (type it or pick two points): "))
         (if newWidth
           (progn
             (vla-StartUndoMark doc)
             (setq undoOpen T)
             ;; DXF group 10 of an IMAGE is its insertion point in world coordinates.
             (setq origin (cdr (assoc 10 (entget ent))))
             (vla-ScaleEntity obj (vlax-3d-point origin) (/ newWidth width))
             (vla-Update obj)
             (vla-EndUndoMark doc)
             (setq undoOpen nil)
             (princ (strcat "\nImage width: " (rtos (vla-get-ImageWidth obj))
                            ", height: " (rtos (vla-get-ImageHeight obj))))
           )
         )
        )
      )
    )
  )
  (princ)
)

(princ "\nimageSize.lsp loaded: type IMGSIZE to give a raster image its real width.")
(princ)
