#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "composition/settings/tests/CentralTeste.h"
#include "foundation/messages/Tipos.h"

using namespace Kestro;
using namespace Kestro::PDV::Composicao;
using Kestro::Teste::TCentralTeste;

namespace {

const char kEmpresa[] = "insert into TB_EMPRESA (ID_EMPRESA, RAZAO_SOCIAL, CNPJ, UF, CIDADE, CRT) values (1, "
                        "'MERCADO', '11222333000181', 'SP', "
                        "'Sao Paulo', 1)";

template <typename T>
T* Controle(TFrmConfigPdv& c, const char* nome) {
    T* w = c.findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

void Texto(TFrmConfigPdv& c, const char* nome, const QString& valor) { Controle<QLineEdit>(c, nome)->setText(valor); }

void Escolher(TFrmConfigPdv& c, const char* nome, const QString& valor) {
    auto* l = Controle<QComboBox>(c, nome);
    const int i = l->findData(valor);
    if (i >= 0)
        l->setCurrentIndex(i);
    else
        l->setEditText(valor);
}

QString Ler(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(GravacaoCentral, CadaVerificacaoMostraSuaMensagemNaSecaoENadaGrava) {
    TCentralTeste t;
    t.Sql(QString::fromLatin1(kEmpresa));
    t.Sql(QStringLiteral("insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (3550308, 'Sao Paulo', 'SP')"));
    const QString pasta = Teste::NovaPastaTemporaria();
    QImage(2049, 10, QImage::Format_RGB32).save(pasta + QStringLiteral("/larga.png"));
    QImage(10, 10, QImage::Format_RGB32).save(pasta + QStringLiteral("/logo.gif"), "PNG");
    struct TCaso {
        std::function<void(TFrmConfigPdv&)> Alterar;
        QString Mensagem;
        int Secao;
    };
    const TCaso casos[] = {
        {[](TFrmConfigPdv& c) { Texto(c, "edtNumeroTerminal", QStringLiteral("0")); },
         QStringLiteral("Informe um numero de terminal entre 1 e 999."), 1},
        {[](TFrmConfigPdv& c) { Texto(c, "edtMascaraEtiquetaBalanca", QStringLiteral("2CCCCPPPP")); },
         QStringLiteral("Etiqueta: informe 13 caracteres com prefixo 2, codigo C, peso P ou total T e digito D."), 5},
        {[](TFrmConfigPdv& c) { Texto(c, "empCNPJ", QStringLiteral("11.222.333/0001-82")); },
         QStringLiteral("O CNPJ informado é inválido. Confira os 14 dígitos no cadastro da empresa."), 0},
        {[](TFrmConfigPdv& c) { Texto(c, "empCIDADE", QStringLiteral("Cidade Inexistente")); },
         QStringLiteral("Municipio nao localizado para a UF informada. Confira o nome cadastrado."), 0},
        {[&](TFrmConfigPdv& c) { Texto(c, "terLOGOMARCA", pasta + QStringLiteral("/larga.png")); },
         QStringLiteral("Logomarca invalida: use dimensoes de ate 2048 x 2048 pixels"), 0},
        {[&](TFrmConfigPdv& c) { Texto(c, "terLOGOMARCA", pasta + QStringLiteral("/logo.gif")); },
         QStringLiteral("Logomarca: selecione PNG, JPG ou BMP de ate 2 MB e 2048 x 2048 pixels."), 0},
        {[](TFrmConfigPdv& c) { Texto(c, "cfgBACKUPDiretorioBackup", QStringLiteral("/proc/1")); },
         QStringLiteral("Pasta de backup sem acesso de escrita: nao foi possivel gravar na pasta"), 7},
        {[](TFrmConfigPdv& c) {
             Texto(c, "terSMTP_SERVIDOR", QStringLiteral("smtp.loja.com.br"));
             Texto(c, "terSMTP_PORTA", QStringLiteral("abc"));
         },
         QStringLiteral("Porta SMTP: informe um inteiro entre 1 e 65535."), 6},
        {[](TFrmConfigPdv& c) {
             Controle<QCheckBox>(c, "cfgINTEGRACAOIntegracaoRetaguarda")->setChecked(true);
             Texto(c, "cfgCONEXAOAUTOMACAOip", QStringLiteral(" "));
         },
         QStringLiteral("Informe o servidor de carga para habilitar a integracao com a retaguarda."), 6},
        {[](TFrmConfigPdv& c) {
             Controle<QCheckBox>(c, "terTEF_SITEF")->setChecked(true);
             Texto(c, "terSITEF_IP", QStringLiteral("10.0.0.5"));
         },
         QStringLiteral("Informe o servidor, o codigo da loja e o terminal do SiTef."), 4},
        // The fiscal calendar of the emission checks what is being confirmed.
        {[](TFrmConfigPdv& c) { Controle<QCheckBox>(c, "cfgCALENDARIOFISCALConfirmado")->setChecked(true); },
         QStringLiteral("Calendario fiscal: informe municipio IBGE e vigencia"), 3},
        {[](TFrmConfigPdv& c) { Texto(c, "edtUltimoNumeroNFCe", QStringLiteral("0")); }, QString(), -1},
    };
    const QString antes = t.Fotografia();
    const QString ini = Ler(t.Config().FileName());
    for (const TCaso& c : casos) {
        t.Erros.clear();
        t.Estruturados.clear();
        auto central = t.Abrir();
        central->MostrarSecao(4);
        c.Alterar(*central);
        central->CentralSalvarClick();
        if (c.Mensagem.isEmpty()) {
            // The number shown, typed again: a save that changes nothing.
            EXPECT_TRUE(t.Erros.isEmpty()) << t.Erros.join(u';').toStdString();
            EXPECT_EQ(central->ModalResultado(), Kestro::Mensagens::mrOk);
            continue;
        }
        EXPECT_EQ(t.Erros, QStringList{c.Mensagem});
        EXPECT_TRUE(t.Estruturados.isEmpty());
        EXPECT_EQ(central->SecaoAtual(), c.Secao) << c.Mensagem.toStdString();
        EXPECT_EQ(central->ModalResultado(), 0) << "the window stays open";
        EXPECT_EQ(t.Fotografia(), antes) << c.Mensagem.toStdString();
        if (c.Secao == 3) {
            EXPECT_TRUE(central->chkOpcoesAvancadas->isChecked());
        }
    }
    EXPECT_EQ(Ler(t.Config().FileName()), ini);

    // A regime outside 1..4 kept in the company row, when the row is saved.
    t.Sql(QStringLiteral("update TB_EMPRESA set CRT = 7"));
    t.Erros.clear();
    auto central = t.Abrir();
    Texto(*central, "empRAZAO_SOCIAL", QStringLiteral("MERCADO NOVO"));
    central->CentralSalvarClick();
    EXPECT_EQ(t.Erros, QStringList{QStringLiteral("Regime tributario: informe 1, 2, 3 ou 4.")});
}

TEST(GravacaoCentral, VendaEsperandoANFCeBloqueiaEquipamentosMasNaoAsChaves) {
    TCentralTeste t;
    // Concluded, its NFC-e still in the fiscal queue: open for these checks.
    t.Sql(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, "
                         "DADOS_HISTORICOS) values ('V1', 'CMD-V1', 7, 1, 'CONCLUIDA', current_timestamp, '{}')"));
    t.Sql(QStringLiteral("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA, ESTADO) values ('P1', 'V1', 'PENDENTE')"));
    auto central = t.Abrir();
    Escolher(*central, "terIMP_MODELO", QStringLiteral("ppEscPosEpson"));
    central->CentralSalvarClick();
    EXPECT_EQ(t.Erros, QStringList{QStringLiteral(
                           "Conclua ou cancele a venda aberta antes de alterar empresa, terminal ou equipamentos.")});
    EXPECT_TRUE(t.Valor(QStringLiteral("select IMP_MODELO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")).Nulo());

    t.Erros.clear();
    auto outra = t.Abrir();
    Controle<QSpinBox>(*outra, "cfgRESTAURANTEQuantidadeMesas")->setValue(12);
    outra->CentralSalvarClick();
    EXPECT_TRUE(t.Erros.isEmpty()) << t.Erros.join(u';').toStdString();
    EXPECT_EQ(t.Catalogo(QStringLiteral("RESTAURANTE"), QStringLiteral("QuantidadeMesas")), QStringLiteral("12"));

    // With the pendency concluded the sale no longer holds anything back.
    t.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'CONCLUIDA'"));
    auto terceira = t.Abrir();
    Escolher(*terceira, "terIMP_MODELO", QStringLiteral("ppEscPosEpson"));
    terceira->CentralSalvarClick();
    EXPECT_EQ(
        t.Valor(QStringLiteral("select IMP_MODELO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")).ComoTexto(),
        QStringLiteral("ppEscPosEpson"));
}

TEST(GravacaoCentral, FalhaNoMeioDaGravacaoNaoDeixaNadaETerminalSoVaiAoIniDepois) {
    TCentralTeste t;
    t.Sql(QString::fromLatin1(kEmpresa));
    t.Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO) values (12, 'TAXA GARCOM')"));
    t.Sql(QStringLiteral("insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (3550308, 'Sao Paulo', 'SP')"));
    // A real failure of the database after the rows, the parameters, the
    // exempt products and the numbering were written: one catalogue key refused.
    t.Sql(QStringLiteral("create exception EX_TESTE_FALHA 'falha injetada'"));
    const QString gatilho = QStringLiteral(
        "create or alter trigger TG_TESTE_FALHA for TB_PDV_CONFIGURACAO active before insert or update as begin "
        "if (new.CHAVE = 'QUANTIDADEMESAS') then exception EX_TESTE_FALHA; end");
    t.Sql(gatilho);
    t.Produto = [] { return TProdutoEscolhido{12, QStringLiteral("TAXA GARCOM")}; };
    const QString antes = t.Fotografia();
    auto central = t.Abrir();
    Escolher(*central, "terIMP_MODELO", QStringLiteral("ppEscBematech"));
    Texto(*central, "terNFE_TOKEN_NUMERO", QStringLiteral("CSC-SEGREDO-42"));
    Texto(*central, "empRAZAO_SOCIAL", QStringLiteral("MERCADO NOVO LTDA"));
    Texto(*central, "edtTaxaEntrega", QStringLiteral("7,50"));
    QTest::mouseClick(Controle<QPushButton>(*central, "btnAdicionarExcecao"), Qt::LeftButton);
    Texto(*central, "edtUltimoNumeroNFCe", QStringLiteral("500"));
    Controle<QSpinBox>(*central, "cfgPDVColunasNaoFiscal")->setValue(42);
    Controle<QSpinBox>(*central, "cfgRESTAURANTEQuantidadeMesas")->setValue(12);
    central->CentralSalvarClick();
    ASSERT_EQ(t.Estruturados.size(), 1) << t.Erros.join(u';').toStdString();
    EXPECT_TRUE(t.Estruturados[0].startsWith(QStringLiteral(
        "Gravacao nao confirmada|A gravacao das configuracoes do terminal 7 nao foi confirmada.|CONFIG-GRAVACAO|")));
    EXPECT_TRUE(t.Estruturados[0].contains(QStringLiteral("falha injetada")));
    EXPECT_FALSE(t.Estruturados[0].contains(QStringLiteral("CSC-SEGREDO-42")));
    EXPECT_EQ(t.Fotografia(), antes);
    EXPECT_EQ(central->ModalResultado(), 0);
    // The store's cache shows what is stored, not what was refused.
    EXPECT_EQ(t.Config().ReadString(QStringLiteral("PDV"), QStringLiteral("ColunasNaoFiscal"), QStringLiteral("?")),
              QStringLiteral("48"));

    // The same save once the database accepts it: everything.
    t.Sql(QStringLiteral("drop trigger TG_TESTE_FALHA"));
    t.Estruturados.clear();
    central->CentralSalvarClick();
    ASSERT_TRUE(t.Estruturados.isEmpty() && t.Erros.isEmpty()) << (t.Estruturados + t.Erros).join(u';').toStdString();
    EXPECT_EQ(central->ModalResultado(), Kestro::Mensagens::mrOk);
    EXPECT_EQ(
        t.Valor(QStringLiteral("select IMP_MODELO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")).ComoTexto(),
        QStringLiteral("ppEscBematech"));
    EXPECT_EQ(t.Catalogo(QStringLiteral("PDV"), QStringLiteral("ColunasNaoFiscal")), QStringLiteral("42"));
    EXPECT_EQ(t.Catalogo(QStringLiteral("RESTAURANTE"), QStringLiteral("QuantidadeMesas")), QStringLiteral("12"));
    EXPECT_EQ(t.Valor(QStringLiteral("select RAZAO_SOCIAL from TB_EMPRESA")).ComoTexto(),
              QStringLiteral("MERCADO NOVO LTDA"));
    EXPECT_EQ(t.Valor(QStringLiteral("select VL_TAXA_SERV_DEF from TB_ECF_PARAMETRO")).ComoTexto(),
              QStringLiteral("7.50"));
    EXPECT_EQ(t.Valor(QStringLiteral("select list(ID_PRODUTO) from TB_SERVICO_GARCOM_EXCECAO")).ComoTexto(),
              QStringLiteral("12"));
    EXPECT_EQ(t.Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where CNPJ = '11222333000181' "
                                     "and AMBIENTE = 2 and SERIE = 7"))
                  .ComoInteiro(),
              500);
    const QString csc =
        t.Valor(QStringLiteral("select NFE_TOKEN_NUMERO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7"))
            .ComoTexto();
    EXPECT_TRUE(csc.startsWith(QStringLiteral("KS1:")));
    for (const QString& arquivo : {t.Config().FileName(), t.Config().Credenciais().Arquivo()})
        EXPECT_FALSE(Ler(arquivo).contains(QStringLiteral("CSC-SEGREDO-42"))) << arquivo.toStdString();

    // A new terminal number reaches the configuration file only with the commit.
    t.Sql(gatilho);
    auto outra = t.Abrir();
    Texto(*outra, "edtNumeroTerminal", QStringLiteral("8"));
    Controle<QSpinBox>(*outra, "cfgRESTAURANTEQuantidadeMesas")->setValue(13);
    t.Estruturados.clear();
    outra->CentralSalvarClick();
    EXPECT_EQ(
        t.Perguntas.last(),
        QStringLiteral("Alterar o terminal de 7 para 8 e a serie de 007 para 008? O PDV precisara ser reaberto."));
    EXPECT_EQ(t.Estruturados.size(), 1);
    EXPECT_EQ(t.Config().PDV().NumeroTerminal(), 7);
    t.Sql(QStringLiteral("drop trigger TG_TESTE_FALHA"));
    outra->CentralSalvarClick();
    EXPECT_EQ(outra->ModalResultado(), Kestro::Mensagens::mrRetry);
    EXPECT_EQ(t.Config().PDV().NumeroTerminal(), 8);
    // The keys saved are the opened terminal's; terminal 8's are read at the next start.
    EXPECT_EQ(t.Catalogo(QStringLiteral("RESTAURANTE"), QStringLiteral("QuantidadeMesas")), QStringLiteral("13"));
    EXPECT_EQ(
        t.Valor(QStringLiteral("select count(*) from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 8")).ComoInteiro(), 0);
}

TEST(GravacaoCentral, SupervisorModoENumeracaoQueNaoDesce) {
    TCentralTeste t;
    t.Sql(QString::fromLatin1(kEmpresa));
    t.Sql(QStringLiteral("insert into TB_PDV_FISCAL_NUMERACAO (CNPJ, AMBIENTE, SERIE, ULTIMO_NUMERO) values "
                         "('11222333000181', 2, 7, 300)"));
    // A wrong supervisor password: nothing stored, nothing said.
    t.SenhaDigitada = QStringLiteral("errada");
    auto central = t.Abrir();
    Escolher(*central, "terAPP_TIPO", QStringLiteral("NAO_FISCAL"));
    const QString antes = t.Fotografia();
    central->CentralSalvarClick();
    EXPECT_EQ(
        t.Perguntas.last(),
        QStringLiteral("Alterar o modo de operacao deste caixa? O PDV precisara ser reaberto para aplicar a mudanca."));
    EXPECT_EQ(t.Supervisores, 1);
    EXPECT_TRUE(t.Erros.isEmpty() && t.Estruturados.isEmpty());
    EXPECT_EQ(t.Fotografia(), antes);
    // "No" to the question: the supervisor is not even asked.
    t.Respostas = {false};
    central->CentralSalvarClick();
    EXPECT_EQ(t.Supervisores, 1);

    t.SenhaDigitada = QStringLiteral("1234");
    central->CentralSalvarClick();
    EXPECT_EQ(central->ModalResultado(), Kestro::Mensagens::mrRetry);
    EXPECT_EQ(t.Valor(QStringLiteral("select APP_TIPO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")).ComoTexto(),
              QStringLiteral("NAO_FISCAL"));

    auto segunda = t.Abrir();
    EXPECT_EQ(Controle<QLineEdit>(*segunda, "edtUltimoNumeroNFCe")->text(), QStringLiteral("300"));
    Texto(*segunda, "edtUltimoNumeroNFCe", QStringLiteral("299"));
    segunda->CentralSalvarClick();
    EXPECT_EQ(t.Erros, QStringList{QStringLiteral("Nao e permitido reduzir a numeracao fiscal.")});
    EXPECT_EQ(t.Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO")).ComoInteiro(), 300);
}

TEST(GravacaoCentral, SegredosMascaradosEChavePerdidaPedeRedigitar) {
    TCentralTeste t;
    auto central = t.Abrir();
    Texto(*central, "terSMTP_SENHA", QStringLiteral("senha-smtp"));
    Texto(*central, "terNFE_CERTIFICADO_SENHA", QStringLiteral("senha-pfx"));
    central->CentralSalvarClick();
    ASSERT_EQ(central->ModalResultado(), Kestro::Mensagens::mrOk);
    auto relida = t.Abrir();
    auto* smtp = Controle<QLineEdit>(*relida, "terSMTP_SENHA");
    EXPECT_EQ(smtp->echoMode(), QLineEdit::Password);
    EXPECT_EQ(smtp->text(), QStringLiteral("senha-smtp"));
    EXPECT_TRUE(t.Avisos.isEmpty());

    // The credentials file lost: the stored secrets cannot be opened any more.
    QFile::remove(t.Config().Credenciais().Arquivo());
    auto semChave = t.Abrir();
    ASSERT_EQ(t.Avisos.size(), 1);
    EXPECT_TRUE(t.Avisos[0].contains(QStringLiteral("Informe novamente a senha do certificado")));
    auto* vazia = Controle<QLineEdit>(*semChave, "terSMTP_SENHA");
    EXPECT_TRUE(vazia->text().isEmpty());
    EXPECT_FALSE(vazia->placeholderText().isEmpty());
    vazia->setText(QStringLiteral("senha-nova"));
    semChave->CentralSalvarClick();
    ASSERT_EQ(semChave->ModalResultado(), Kestro::Mensagens::mrOk);
    t.Avisos.clear();
    auto depois = t.Abrir();
    EXPECT_EQ(Controle<QLineEdit>(*depois, "terSMTP_SENHA")->text(), QStringLiteral("senha-nova"));
    // The one not typed again still cannot be read.
    EXPECT_TRUE(Controle<QLineEdit>(*depois, "terNFE_CERTIFICADO_SENHA")->text().isEmpty());
    EXPECT_EQ(t.Avisos.size(), 1);
}
