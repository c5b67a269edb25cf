// The NF-e e-mail to the customer killed at every crash point of its send,
// in turn: nothing is journaled, so nothing is left to end; the peer holds
// the message whole or not at all, never twice, and the person sends it
// again when the customer says it did not arrive.
#include <gtest/gtest.h>

#include "nfce/sefaz/tests/EmailEstradaTeste.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/smtp/ServidorSmtp.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TExecucaoArmada;

class TMundoEmail : public Kestro::Teste::IMundoEstrada {
public:
    TExecucaoArmada Percorrer(const QString& ponto) override {
        return Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_nfce_email_interrompido"),
                                                    {QString::number(FServidor.Porta())}, ponto);
    }
    void Reiniciar() override {}
    QString Rodada() override { return QString::number(FServidor.Mensagens().size()); }
    QString Estado() override { return {}; }
    QStringList Invariantes() override {
        if (const size_t n = FServidor.Mensagens().size(); n > 1)
            return {QStringLiteral("%1 mensagens para um envio").arg(n)};
        return {};
    }
    // Against the peer's mail: what it accepted carries the sale's XML whole.
    QStringList FinsErrados() override {
        QStringList f;
        for (const Kestro::Teste::TMensagemSmtp& m : FServidor.Mensagens()) {
            const QList<Kestro::Teste::TParteRecebida> anexos = m.Anexos();
            if (m.Destinatarios != QStringList{QStringLiteral("cliente@exemplo.com")} || anexos.size() != 1 ||
                anexos.front().NomeArquivo != NomeXMLEmailEstrada || anexos.front().Conteudo != XMLEmailEstrada)
                f << QStringLiteral("mensagem aceita sem o XML da venda inteiro");
        }
        return f;
    }

private:
    Kestro::Teste::TServidorSmtp FServidor;
};

} // namespace

TEST(EstradaPontosFalha, EmailNFe) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoEmail>(
        QStringLiteral("nfe.email"), [] { return std::make_unique<TMundoEmail>(); }, {},
        Kestro::Teste::MatrizInteira()));
}

} // namespace Kestro::PDV::Fiscal::Teste
