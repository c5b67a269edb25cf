#pragma once
// Four installation values of the program, kept per user: the default path,
// the installation date and folder and the application version. They live in
// an INI file under the user's configuration folder
// ($XDG_CONFIG_HOME/Kestro/Kestro Vev-UVU.ini, ~/.config when unset), section
// "SOFTWARE/Kestro/Kestro Vev-UVU".
//
// No reader raises: a missing file or value reads as empty (the date as an
// invalid date); a date that is not one is logged ("Leitura da data de
// instalacao") and reads as invalid. Writers raise when the file cannot be
// written. Any thread (each call opens the file itself).
#include <QDate>
#include <QString>

namespace Kestro::PDV::Composicao {

class TConfigRegistro {
public:
    // `arquivo` empty: the user's file named above.
    explicit TConfigRegistro(QString arquivo = {});

    const QString& Arquivo() const { return FArquivo; }

    QString CaminhoPadrao() const;
    void SetCaminhoPadrao(const QString& valor);
    QDate DataInstalacao() const;
    void SetDataInstalacao(const QDate& valor);
    QString DiretorioInstalacao() const;
    void SetDiretorioInstalacao(const QString& valor);
    QString VersaoAplicativo() const;
    void SetVersaoAplicativo(const QString& valor);

private:
    QString Ler(const QString& nome) const;
    void Gravar(const QString& nome, const QString& valor);

    QString FArquivo;
};

// The program's one instance (over the user's file).
TConfigRegistro& ConfigRegistro();

} // namespace Kestro::PDV::Composicao
