#pragma once
// A migrated database with one legacy offline coupon whose NFC-e is a real
// signed document of the test company, and the restoration request of its
// XML as the maintenance screen would make it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>

#include "foundation/core/Hash.h"
#include "nfce/legacy/OperacoesNFCeLegada.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {

using Kestro::Teste::AmbienteFiscalTeste;
using Kestro::Teste::CNPJFiscalTeste;
using Kestro::Teste::OperadorFiscalTeste;
using Kestro::Teste::TerminalFiscalTeste;

template <typename F>
QString Falha(F&& chamada) {
    return Kestro::Teste::MensagemDaFalha(std::forward<F>(chamada));
}

struct TNotaRestauracao {
    QString Chave;
    QString XML;
};

// A signed NFC-e of the test company (offline unless told), one item of 10.00.
inline TNotaRestauracao NotaAssinada(int numero, int tpEmis = 9, const QDateTime& emissao = {}) {
    Kestro::Teste::TNFCeSimulada s;
    s.Numero = numero;
    s.TpEmis = tpEmis;
    s.Emissao = emissao;
    const Kestro::Teste::TDocumentoAssinado a = Kestro::Teste::NFCeAssinada(s);
    return {a.Chave, QString::fromUtf8(a.Xml)};
}

// The same document with one element's text replaced and signed again (a
// proposed correction, signed as the program signs it).
inline QString Trocar(QString xml, const QString& de, const QString& para) {
    const qsizetype i = xml.indexOf(de);
    EXPECT_GE(i, 0) << de.toStdString();
    return QString::fromUtf8(Kestro::Teste::AssinarNFCe(xml.replace(i, de.size(), para).toUtf8()));
}

class FixtureRestauracao : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(FBanco.Parametros());
        FConexao = FDados->NovaConexao();
        FNota = NotaAssinada(801);
    }

    // Exact emission text with the four fractional digits Firebird keeps.
    static inline const QString Exata = QStringLiteral("2026-12-21 14:05:09.1235");
    static QDateTime Emissao() {
        return QDateTime::fromString(Exata.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }

    // The coupon row; an empty XML is stored as NULL.
    void Cupom(const QString& xml, int status = 0, const QString& mensagem = {}, const QString& offline = "S",
               const QString& exata = Exata, const QString& chave = {}) {
        const QString k = chave.isEmpty() ? FNota.Chave : chave;
        FDados->Sql(QStringLiteral(
                        "insert into TB_CUPOM (ECF, DT_EMISSAO, ID_OPERADOR, SITUACAO, CANCELADO, VL_TOTAL, VL_PAGO, "
                        "DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_XML, DFE_NFCE_OFFLINE, DFE_STATUS, "
                        "DFE_STATUS_MSG, DFE_ERRO_COUNT) values (:T, cast(cast(:E as varchar(30)) as timestamp), :OP, "
                        "'F', 'N', 10, 10, 65, :N, 1, :K, :X, :OF, :ST, :M, 2)"),
                    {{"T", TerminalFiscalTeste},
                     {"E", exata},
                     {"OP", OperadorFiscalTeste},
                     {"N", k.mid(25, 9).toInt()},
                     {"K", k},
                     {"X", xml.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(xml)},
                     {"OF", offline},
                     {"ST", status},
                     {"M", mensagem.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(mensagem)}});
    }

    // A plain restoration of the coupon's missing XML from an operator's file.
    TPedidoRestauracaoXML Pedido(const QString& anterior = {}, const QString& recuperado = {}) const {
        TPedidoRestauracaoXML p;
        p.Terminal = TerminalFiscalTeste;
        p.Operador = OperadorFiscalTeste;
        p.Ambiente = AmbienteFiscalTeste;
        p.Numero = FNota.Chave.mid(25, 9).toInt();
        p.Serie = 1;
        p.Emissao = Emissao();
        p.TotalOriginal = *Currency::FromString(QStringLiteral("10.00"));
        p.CNPJ = CNPJFiscalTeste;
        p.Chave = FNota.Chave;
        p.Arquivo = QStringLiteral("/home/caixa/NFe") + FNota.Chave + QStringLiteral(".xml");
        p.Anterior = anterior;
        p.Recuperado = recuperado.isEmpty() ? FNota.XML : recuperado;
        p.ExigeCopiaOriginal = true;
        return p;
    }

    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TNotaRestauracao FNota;
};

} // namespace Kestro::PDV::Fiscal::Teste
