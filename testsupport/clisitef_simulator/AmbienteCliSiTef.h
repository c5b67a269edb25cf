#pragma once
// The CliSiTef simulator as the tests use it: a folder of the test's own
// with the simulator copied in as libclisitef.so (owner-writable only, as
// the binding demands), a TEF working folder, the scenario written there
// and KESTRO_CLISITEF_CENARIO pointed at it, and the call log and the state
// file read back. See testsupport/clisitef_simulator/README.md for the keys.
#include <QJsonObject>
#include <QList>
#include <QString>

namespace Kestro::Teste {

enum class TVarianteCliSiTef { Completa, SemIniciaFuncao, SemKeepAlive };

// The built library of the variant.
QString BibliotecaCliSiTefSimulada(TVarianteCliSiTef variante = TVarianteCliSiTef::Completa);
// Copies the variant into `pasta` (created) as libclisitef.so, mode 0755 in a 0755 folder; returns the folder.
QString PrepararPastaCliSiTef(const QString& pasta, TVarianteCliSiTef variante = TVarianteCliSiTef::Completa);

// One exchange of a script: the command the library asks for, its field
// code and text (command 0 hands a field's value back).
QJsonObject TrocaCliSiTef(int comando, int campo, const QString& texto = {});
// A command-0 exchange: the library hands back field `campo`.
QJsonObject CampoCliSiTef(int campo, const QString& texto);

class TAmbienteCliSiTef {
public:
    explicit TAmbienteCliSiTef(TVarianteCliSiTef variante = TVarianteCliSiTef::Completa);

    QString Pasta;           // everything of this environment
    QString PastaBiblioteca; // holds libclisitef.so
    QString PastaTrabalho;   // the TEF component's working folder (not created)
    QString ArquivoCenario, ArquivoEstado, ArquivoRegistro;

    // Writes the scenario with its "estado" and "registro" and sets KESTRO_CLISITEF_CENARIO.
    void Cenario(QJsonObject cenario) const;
    // Its folders and files, for another process of the test to take over
    // with Retomar (the scenario's variable pointed at them again).
    QJsonObject Descricao() const;
    void Retomar(const QJsonObject& descricao);
    // Every line of the call log; only the calls (of one function, when named).
    QList<QJsonObject> Registro() const;
    QList<QJsonObject> Chamadas(const QString& funcao = {}) const;
    // The confirm argument ("1" confirm, "0" undo) of every FinalizaFuncaoSiTefInterativo, in order.
    QStringList Confirmacoes() const;
    QJsonObject Estado() const;
    // The transactions of the state file (in one situation, when named).
    QList<QJsonObject> Transacoes(const QString& situacao = {}) const;
};

} // namespace Kestro::Teste
